#include "Records/FileDigests.h"

#include "Configuration/Files.h"
#include "Platform/Utf.h"
#include "Records/MediaPaths.h"

#include <stdexcept>

namespace pole {

FileDigests::FileDigests(std::filesystem::path dataFolder, std::size_t hashers)
    : dataFolder_(std::move(dataFolder)), media_(resolvedMediaFolder(dataFolder_)) {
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
    announced_.notify_all();
    for (auto& worker : workers_) worker.join();
}

std::string FileDigests::hash(std::string_view storedPath) const {
    if (!platform::decodeUtf8(storedPath)) throw std::runtime_error("Invalid UTF-8.");
    const auto file = media_ ? storedMediaFileIn(dataFolder_, *media_, storedPath) : std::nullopt;
    if (!file) throw std::runtime_error("Cannot read synchronization file.");
    return sha256File(*file);
}

std::size_t FileDigests::entryOf(std::string_view storedPath) {
    if (const auto found = index_.find(storedPath); found != index_.end()) return found->second;
    paths_.emplace_back(storedPath);
    entries_.emplace_back();
    index_.emplace(paths_.back(), entries_.size() - 1);
    fromTheBack_.push_back(entries_.size() - 1);
    return entries_.size() - 1;
}

void FileDigests::expect(std::string_view storedPath) {
    {
        const std::lock_guard guard(lock_);
        entryOf(storedPath);
    }
    announced_.notify_one();
}

std::optional<std::size_t> FileDigests::takeFromTheBack() {
    while (!fromTheBack_.empty() && entries_[fromTheBack_.back()].state != State::waiting) fromTheBack_.pop_back();
    if (stopping_ || fromTheBack_.empty()) return std::nullopt;
    const std::size_t index = fromTheBack_.back();
    fromTheBack_.pop_back();
    entries_[index].state = State::hashing;
    return index;
}

void FileDigests::hashEntry(std::size_t index, const std::string& storedPath) {
    std::string digest;
    std::exception_ptr failure;
    try {
        digest = hash(storedPath);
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
    std::unique_lock guard(lock_);
    while (!stopping_) {
        if (const auto index = takeFromTheBack()) {
            const std::string& path = paths_[*index];
            guard.unlock();
            hashEntry(*index, path);
            guard.lock();
        } else {
            announced_.wait(guard);
        }
    }
}

bool FileDigests::hashOneAhead() {
    std::optional<std::size_t> index;
    const std::string* path = nullptr;
    {
        const std::lock_guard guard(lock_);
        index = takeFromTheBack();
        if (index) path = &paths_[*index];
    }
    if (!index) return false;
    hashEntry(*index, *path);
    return true;
}

std::string FileDigests::digestOf(std::string_view storedPath) {
    std::unique_lock guard(lock_);
    const std::size_t index = entryOf(storedPath);
    Entry& entry = entries_[index];
    if (entry.state == State::waiting) {
        entry.state = State::hashing;
        const std::string& path = paths_[index];
        guard.unlock();
        hashEntry(index, path);
        guard.lock();
    }
    finished_.wait(guard, [&] { return entry.state == State::done; });
    if (entry.failure) std::rethrow_exception(entry.failure);
    return entry.digest;
}

}  // namespace pole
