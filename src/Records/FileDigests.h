#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace pole {

// The SHA-256 digests of the media files that stored paths name. Background
// threads hash them from the last one asked for backwards while the asker
// hashes, from the first one on, each file nobody has taken yet when it asks
// for it: reading records and hashing files overlap, and neither side waits
// for a file the other has not started. Only files inside the media folder
// are read; any other path is unreadable.
class FileDigests {
public:
    FileDigests(std::filesystem::path dataFolder, std::vector<std::string> storedPaths);
    ~FileDigests();  // stops hashing what nobody asked for yet
    FileDigests(const FileDigests&) = delete;
    FileDigests& operator=(const FileDigests&) = delete;

    // The digest of the file (64 lower-case hex digits); hashes it here when
    // no thread has taken it yet, waits for it when one is hashing it. Throws what hashing the file threw: "Invalid
    // UTF-8.", "Cannot read synchronization file.", "Cannot hash
    // synchronization file.". A path not given up front is hashed now.
    std::string digestOf(std::string_view storedPath);

private:
    enum class State { waiting, hashing, done };
    struct Entry {
        std::string digest;
        std::exception_ptr failure;
        State state = State::waiting;
    };

    std::string hash(std::string_view storedPath) const;
    // Hashes entry `index`, taken by this thread, and records the outcome.
    void hashEntry(std::size_t index);
    void hashFromTheBack();

    std::filesystem::path dataFolder_;
    std::vector<std::string> paths_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string_view, std::size_t> index_;
    std::mutex lock_;
    std::condition_variable finished_;
    std::size_t untakenEnd_ = 0;  // entries at and past it are taken
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace pole
