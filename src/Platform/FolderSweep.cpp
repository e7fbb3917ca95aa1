#include "Platform/FolderSweep.h"

#include "Platform/Guid.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pole::platform {
namespace {

constexpr std::size_t guidLength = 38;
// A step of a sweep removes this many entries before it looks for a
// waiting hold again.
constexpr std::size_t removalsPerStep = 64;
// A hold waits this long for a sweep to let the folder go: steps take
// milliseconds, so only a sweep stopped inside one takes longer.
constexpr std::chrono::seconds holdWaitLimit{5};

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

// Asks for the shared lock again, a little longer apart each time, until it
// is had (true) or the time is up (false, errno EWOULDBLOCK); false too on
// another failure.
bool waitForSharedLock(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + holdWaitLimit;
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (lock(fd, LOCK_SH | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

struct CloseFolder {
    void operator()(DIR* stream) const { ::closedir(stream); }
};
using FolderStream = std::unique_ptr<DIR, CloseFolder>;

// The folder `name` inside `parent`, open for listing; never a link.
FolderStream openInside(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    FolderStream stream(::fdopendir(fd));
    if (!stream) ::close(fd);
    return stream;
}

bool isFolderEntry(int parent, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
    struct stat info {};
    return ::fstatat(parent, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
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
    const bool held = waitForSharedLock(folder_.get());
    const int error = errno;
    if (marked) markWaiting(folder_.get(), F_UNLCK);
    if (held) return;
    folder_.reset();
    if (error == EWOULDBLOCK)
        throw std::runtime_error(fmt::format(
            "The folder \"{}\" is still being cleaned up by another task; try again in a moment.", folder.string()));
}

FolderSweep::FolderSweep(const std::filesystem::path& folder) : folder_(openFolder(folder)) {
    // Alone in the folder, or a writer is busy there or waits for it: then
    // another time.
    if (folder_ && lock(folder_.get(), LOCK_EX | LOCK_NB) != 0) folder_.reset();
    stillTaken();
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
        if (S_ISREG(info.st_mode))
            ::unlinkat(folder_.get(), entry.c_str(), 0);
        else if (S_ISDIR(info.st_mode) && kinds == Kinds::filesAndFolders)
            removeFolder(entry);
    } catch (...) {
        // No memory for the name: another time.
    }
}

void FolderSweep::removeFolder(const std::string& name) {
    // Depth first, each folder's entries as they are listed: a writer that
    // waits gets the folder after a step of removalsPerStep entries, and
    // what is left stays for another sweep. Links are removed, never
    // followed; an entry that cannot go stays, and so do the folders above it.
    struct Level {
        FolderStream stream;
        std::string name;  // in the level above
    };
    std::vector<Level> levels;
    if (auto top = openInside(folder_.get(), name.c_str())) levels.push_back({std::move(top), name});
    std::size_t removed = 0;
    const auto mayGoOn = [&] { return ++removed % removalsPerStep != 0 || stillTaken(); };
    while (!levels.empty()) {
        DIR* stream = levels.back().stream.get();
        const dirent* entry = ::readdir(stream);
        if (!entry) {
            const std::string done = std::move(levels.back().name);
            levels.pop_back();
            const int parent = levels.empty() ? folder_.get() : ::dirfd(levels.back().stream.get());
            if (::unlinkat(parent, done.c_str(), AT_REMOVEDIR) == 0 && !mayGoOn()) return;
            continue;
        }
        const std::string_view entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        if (isFolderEntry(::dirfd(stream), *entry)) {
            if (auto inner = openInside(::dirfd(stream), entry->d_name))
                levels.push_back({std::move(inner), std::string(entryName)});
        } else if (::unlinkat(::dirfd(stream), entry->d_name, 0) == 0 && !mayGoOn()) {
            return;
        }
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
