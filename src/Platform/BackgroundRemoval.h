#pragma once

#include "Platform/FolderRemoval.h"

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace pole::platform {

// Removes folders nobody needs any more on threads of its own, so the caller
// does not wait for it. What a failure or a kill leaves behind stays for the
// start-up sweep of the folder holding it, so callers give such folders
// names that sweep knows.
class BackgroundRemoval {
public:
    explicit BackgroundRemoval(std::shared_ptr<FolderRemoval> removal);
    // Waits for the removals still running.
    ~BackgroundRemoval();
    BackgroundRemoval(const BackgroundRemoval&) = delete;
    BackgroundRemoval& operator=(const BackgroundRemoval&) = delete;

    // Starts removing `folder` with all it holds; when no thread can be
    // started, removes it before returning. Never throws.
    void removeLater(const std::filesystem::path& folder) noexcept;

private:
    std::shared_ptr<FolderRemoval> removal_;
    std::mutex lock_;
    std::vector<std::future<void>> running_;
};

}  // namespace pole::platform
