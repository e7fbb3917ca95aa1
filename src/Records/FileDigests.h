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

// The SHA-256 digests of the media files that stored paths name, hashed on
// a few background threads in the order they will be asked for, so reading
// records and hashing files overlap. Only files inside the media folder are
// read; any other path is unreadable.
class FileDigests {
public:
    FileDigests(std::filesystem::path dataFolder, std::vector<std::string> storedPaths);
    ~FileDigests();  // stops hashing what nobody asked for yet
    FileDigests(const FileDigests&) = delete;
    FileDigests& operator=(const FileDigests&) = delete;

    // The digest of the file (64 lower-case hex digits); waits for it when
    // it is being hashed. Throws what hashing the file threw: "Invalid
    // UTF-8.", "Cannot read synchronization file.", "Cannot hash
    // synchronization file.". A path not given up front is hashed now.
    std::string digestOf(std::string_view storedPath);

private:
    struct Entry {
        std::string digest;
        std::exception_ptr failure;
        bool done = false;
    };

    std::string hash(std::string_view storedPath) const;

    std::filesystem::path dataFolder_;
    std::vector<std::string> paths_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string_view, std::size_t> index_;
    std::mutex lock_;
    std::condition_variable finished_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace pole
