#include "Platform/FolderSweep.h"

#include "Platform/Guid.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pole::platform {
namespace {

constexpr std::size_t guidLength = 38;

FileDescriptor openFolder(const std::filesystem::path& folder) {
    return FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

int lock(int fd, int operation) {
    int result = 0;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The folder's first byte, which a hold read-locks while it waits for a
// sweep. An open file description's lock (fcntl) is apart from its flock.
struct flock firstByte(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    return range;
}

bool markWaiting(int fd, short type) {
    struct flock range = firstByte(type);
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

}  // namespace

FolderHold::FolderHold(const std::filesystem::path& folder) : folder_(openFolder(folder)) {
    if (!folder_) return;
    if (lock(folder_.get(), LOCK_SH | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK) {
        folder_.reset();
        return;
    }
    // A sweep has the folder: it lets go at its next step once it sees this.
    const bool marked = markWaiting(folder_.get(), F_RDLCK);
    const int result = lock(folder_.get(), LOCK_SH);
    if (marked) markWaiting(folder_.get(), F_UNLCK);
    if (result != 0) folder_.reset();
}

FolderSweep::FolderSweep(const std::filesystem::path& folder) : path_(folder), folder_(openFolder(folder)) {
    // Alone in the folder, or a writer is busy there: then another time.
    if (folder_ && lock(folder_.get(), LOCK_EX | LOCK_NB) != 0) folder_.reset();
}

bool FolderSweep::stillTaken() noexcept {
    if (!folder_) return false;
    struct flock range = firstByte(F_WRLCK);
    if (::fcntl(folder_.get(), F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK) folder_.reset();
    return taken();
}

void FolderSweep::remove(std::string_view name, Kinds kinds) noexcept {
    if (!stillTaken() || name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return;
    try {
        const std::string entry(name);
        struct stat info {};
        if (::fstatat(folder_.get(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid != ::geteuid())
            return;
        std::error_code ignored;
        if (S_ISREG(info.st_mode))
            ::unlinkat(folder_.get(), entry.c_str(), 0);
        else if (S_ISDIR(info.st_mode) && kinds == Kinds::filesAndFolders)
            std::filesystem::remove_all(path_ / entry, ignored);
    } catch (...) {
        // No memory for the path: another time.
    }
}

bool isGuidNamed(std::string_view name, std::string_view prefix, std::string_view suffix) {
    return name.size() == prefix.size() + guidLength + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix) && isGuidText(name.substr(prefix.size(), guidLength));
}

bool isGuidPairNamed(std::string_view name, std::string_view prefix, std::string_view suffix) {
    return name.size() > prefix.size() + guidLength && name.starts_with(prefix) &&
           isGuidText(name.substr(prefix.size(), guidLength)) &&
           isGuidNamed(name.substr(prefix.size() + guidLength), "-", suffix);
}

void sweepFolder(const std::filesystem::path& folder, const std::function<bool(std::string_view name)>& isLeftover) noexcept {
    try {
        FolderSweep sweep(folder);
        if (!sweep.taken()) return;
        std::error_code error;
        for (std::filesystem::directory_iterator entries(folder, error), end;
             !error && entries != end && sweep.stillTaken(); entries.increment(error)) {
            const std::string name = entries->path().filename().string();
            if (isLeftover(name)) sweep.remove(name, FolderSweep::Kinds::filesAndFolders);
        }
    } catch (...) {
        // A name that cannot be read or a refused allocation: another time.
    }
}

}  // namespace pole::platform
