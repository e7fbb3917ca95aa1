#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace pole {

// The SHA-256 digests of the media files that stored paths name, each file
// hashed once. Paths the stream will ask for later are announced first;
// background threads and helpers hash them from the last one announced
// backwards while the asker hashes, from the first one on, each file nobody
// has taken yet when it asks for it: reading records and hashing files
// overlap, and neither side waits for a file the other has not started.
// Only files inside the media folder are read; any other path is unreadable.
class FileDigests {
public:
    // Starts `hashers` background threads. The media folder is resolved
    // here, once.
    FileDigests(std::filesystem::path dataFolder, std::size_t hashers);
    ~FileDigests();  // stops hashing what nobody asked for yet
    FileDigests(const FileDigests&) = delete;
    FileDigests& operator=(const FileDigests&) = delete;

    // A path the stream will ask for, in the order it will.
    void expect(std::string_view storedPath);

    // The digest of the file (64 lower-case hex digits); hashes it here when
    // no thread has taken it yet, waits for it when one is hashing it.
    // Throws what hashing the file threw: "Invalid UTF-8.", "Cannot read
    // synchronization file.", "Cannot hash synchronization file.".
    std::string digestOf(std::string_view storedPath);

    // Hashes the last announced file nobody has taken yet, as the
    // background threads do; false when none is left.
    bool hashOneAhead();

private:
    enum class State { waiting, hashing, done };
    struct Entry {
        std::string digest;
        std::exception_ptr failure;
        State state = State::waiting;
    };

    std::string hash(std::string_view storedPath) const;
    // The entry of the path, added when new; the lock is held.
    std::size_t entryOf(std::string_view storedPath);
    // Takes the last waiting entry; the lock is held.
    std::optional<std::size_t> takeFromTheBack();
    // Hashes entry `index` (of `storedPath`), taken by this thread, and
    // records the outcome.
    void hashEntry(std::size_t index, const std::string& storedPath);
    void hashFromTheBack();

    std::filesystem::path dataFolder_;
    std::optional<std::filesystem::path> media_;  // resolved once: the digest is of one moment
    std::deque<std::string> paths_;  // stable: the index holds views of them
    std::deque<Entry> entries_;
    std::unordered_map<std::string_view, std::size_t> index_;
    std::mutex lock_;
    std::condition_variable finished_, announced_;
    // Entries in the order they were added; those on top that are no longer
    // waiting are dropped as the back is taken, so each is passed over once.
    std::vector<std::size_t> fromTheBack_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace pole
