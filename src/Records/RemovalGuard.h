#pragma once

#include "Configuration/Files.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace pole {

// Removes a file (with its "-journal", "-wal" and "-shm" companions) or a
// folder with everything below it when the scope is left, unless kept. Never
// throws.
class RemovalGuard {
public:
    explicit RemovalGuard(std::filesystem::path path, bool withSidecars)
        : path_(std::move(path)), withSidecars_(withSidecars) {}
    ~RemovalGuard() {
        if (path_.empty()) return;
        if (withSidecars_) {
            removeFileAndSidecars(path_);
        } else {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    RemovalGuard(const RemovalGuard&) = delete;
    RemovalGuard& operator=(const RemovalGuard&) = delete;
    void keep() { path_.clear(); }

private:
    std::filesystem::path path_;
    bool withSidecars_;
};

}  // namespace pole
