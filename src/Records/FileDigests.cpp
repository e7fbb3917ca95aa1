#include "Records/FileDigests.h"

#include "Configuration/Files.h"
#include "Platform/Utf.h"
#include "Records/MediaPaths.h"
#include "Records/ParallelWork.h"

#include <algorithm>
#include <stdexcept>

namespace pole {

FileDigests::FileDigests(std::filesystem::path dataFolder, std::vector<std::string> storedPaths)
    : dataFolder_(std::move(dataFolder)), paths_(std::move(storedPaths)), entries_(paths_.size()) {
    for (std::size_t i = 0; i < paths_.size(); ++i) index_.emplace(paths_[i], i);
    worker_ = std::thread([this] {
        // One processor is left to the reader of the records, who waits for
        // these digests in turn.
        const std::size_t hashers = std::max<std::size_t>(1, availableProcessors() - 1);
        runInParallel(entries_.size(), [this](std::size_t i) {
            {
                const std::lock_guard guard(lock_);
                if (stopping_) return;
            }
            Entry result;
            try {
                result.digest = hash(paths_[i]);
            } catch (...) {
                result.failure = std::current_exception();
            }
            result.done = true;
            {
                const std::lock_guard guard(lock_);
                entries_[i] = std::move(result);
            }
            finished_.notify_all();
        }, hashers);
    });
}

FileDigests::~FileDigests() {
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    worker_.join();
}

std::string FileDigests::hash(std::string_view storedPath) const {
    if (!platform::decodeUtf8(storedPath)) throw std::runtime_error("Invalid UTF-8.");
    const auto file = storedMediaFile(dataFolder_, storedPath);
    if (!file) throw std::runtime_error("Cannot read synchronization file.");
    return sha256File(*file);
}

std::string FileDigests::digestOf(std::string_view storedPath) {
    const auto found = index_.find(storedPath);
    if (found == index_.end()) return hash(storedPath);
    std::unique_lock guard(lock_);
    Entry& entry = entries_[found->second];
    finished_.wait(guard, [&] { return entry.done; });
    if (entry.failure) std::rethrow_exception(entry.failure);
    return entry.digest;
}

}  // namespace pole
