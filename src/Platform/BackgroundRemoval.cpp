/*
 * Deletes folders on threads started with std::async and keeps their futures in running_, guarded
 * by lock_, so that the destructor can wait for them. Errors of a removal are swallowed on
 * whichever thread runs it.
 */
#include "Platform/BackgroundRemoval.h"

#include <chrono>
#include <exception>
#include <utility>

namespace pole::platform {

namespace {

void removeQuietly(FolderRemoval& removal, const std::filesystem::path& folder) noexcept {
    try {
        removal.removeAll(folder);
    } catch (...) {
        // What stays is the sweep's.
    }
}

}  // namespace

BackgroundRemoval::BackgroundRemoval(std::shared_ptr<FolderRemoval> removal) : removal_(std::move(removal)) {}

BackgroundRemoval::~BackgroundRemoval() {
    const std::lock_guard guard(lock_);
    for (auto& removal : running_) removal.wait();
}

void BackgroundRemoval::removeLater(const std::filesystem::path& folder) noexcept {
    try {
        const std::lock_guard guard(lock_);
        // Drops finished removals so the list does not grow. Only ready futures go, because
        // destroying a running std::async future would block.
        std::erase_if(running_, [](const std::future<void>& removal) {
            return removal.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        running_.push_back(std::async(std::launch::async, [removal = removal_, folder] {
            removeQuietly(*removal, folder);
        }));
    } catch (...) {
        removeQuietly(*removal_, folder);
    }
}

}  // namespace pole::platform
