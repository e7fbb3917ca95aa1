#pragma once

#include "Platform/FolderRemoval.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace norv::test {

// Removes folders for real, but the first `failures` calls leave the
// folder in place and fail as a file held open would (EBUSY).
class FakeFolderRemoval : public pole::platform::FolderRemoval {
public:
    void removeAll(const std::filesystem::path& folder) override {
        calls.push_back(folder);
        if (failures > 0) {
            --failures;
            throw std::filesystem::filesystem_error("cannot remove all", folder,
                                                    std::make_error_code(std::errc::device_or_resource_busy));
        }
        std::filesystem::remove_all(folder);
    }

    int failures = 0;
    std::vector<std::filesystem::path> calls;
};

}  // namespace norv::test
