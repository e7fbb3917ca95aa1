#include "Records/FileDigests.h"

#include "Configuration/Files.h"
#include "Platform/Utf.h"
#include "Records/MediaPaths.h"
#include "Records/ParallelWork.h"

#include <algorithm>
#include <stdexcept>

namespace pole {

FileDigests::FileDigests(std::filesystem::path dataFolder, std::vector<std::string> storedPaths)
    : dataFolder_(std::move(dataFolder)),
      paths_(std::move(storedPaths)),
      entries_(paths_.size()),
      untakenEnd_(paths_.size()) {
    for (std::size_t i = 0; i < paths_.size(); ++i) index_.emplace(paths_[i], i);
    if (paths_.empty()) return;
    // One processor is left to the asker, which hashes files too.
    const std::size_t hashers = std::min(paths_.size(), std::max<std::size_t>(1, availableProcessors() - 1));
    try {
        for (std::size_t i = 0; i < hashers; ++i) workers_.emplace_back([this] { hashFromTheBack(); });
    } catch (...) {
        // Fewer hashers: the asker hashes what they leave.
    }
}

FileDigests::~FileDigests() {
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    for (auto& worker : workers_) worker.join();
}

std::string FileDigests::hash(std::string_view storedPath) const {
    if (!platform::decodeUtf8(storedPath)) throw std::runtime_error("Invalid UTF-8.");
    const auto file = storedMediaFile(dataFolder_, storedPath);
    if (!file) throw std::runtime_error("Cannot read synchronization file.");
    return sha256File(*file);
}

void FileDigests::hashEntry(std::size_t index) {
    std::string digest;
    std::exception_ptr failure;
    try {
        digest = hash(paths_[index]);
    } catch (...) {
        failure = std::current_exception();
    }
    {
        const std::lock_guard guard(lock_);
        Entry& entry = entries_[index];
        entry.digest = std::move(digest);
        entry.failure = std::move(failure);
        entry.state = State::done;
    }
    finished_.notify_all();
}

void FileDigests::hashFromTheBack() {
    for (;;) {
        std::size_t index = 0;
        {
            const std::lock_guard guard(lock_);
            while (untakenEnd_ > 0 && entries_[untakenEnd_ - 1].state != State::waiting) --untakenEnd_;
            if (stopping_ || untakenEnd_ == 0) return;
            index = --untakenEnd_;
            entries_[index].state = State::hashing;
        }
        hashEntry(index);
    }
}

std::string FileDigests::digestOf(std::string_view storedPath) {
    const auto found = index_.find(storedPath);
    if (found == index_.end()) return hash(storedPath);
    std::unique_lock guard(lock_);
    Entry& entry = entries_[found->second];
    if (entry.state == State::waiting) {
        entry.state = State::hashing;
        guard.unlock();
        hashEntry(found->second);
        guard.lock();
    }
    finished_.wait(guard, [&] { return entry.state == State::done; });
    if (entry.failure) std::rethrow_exception(entry.failure);
    return entry.digest;
}

}  // namespace pole
