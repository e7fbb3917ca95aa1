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

}  // namespace

FolderHold::FolderHold(const std::filesystem::path& folder) : folder_(openFolder(folder)) {
    if (folder_ && lock(folder_.get(), LOCK_SH) != 0) folder_.reset();
}

bool isGuidNamed(std::string_view name, std::string_view prefix, std::string_view suffix) {
    return name.size() == prefix.size() + guidLength + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix) && isGuidText(name.substr(prefix.size(), guidLength));
}

void sweepFolder(const std::filesystem::path& folder, const std::function<bool(std::string_view name)>& isLeftover) noexcept {
    try {
        const FileDescriptor held = openFolder(folder);
        // Alone in the folder, or a writer is busy there: then another time.
        if (!held || lock(held.get(), LOCK_EX | LOCK_NB) != 0) return;
        std::error_code error;
        for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
             entries.increment(error)) {
            const std::string name = entries->path().filename().string();
            if (!isLeftover(name)) continue;
            struct stat info {};
            if (::fstatat(held.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid != ::geteuid())
                continue;
            std::error_code ignored;
            if (S_ISREG(info.st_mode))
                std::filesystem::remove(entries->path(), ignored);
            else if (S_ISDIR(info.st_mode))
                std::filesystem::remove_all(entries->path(), ignored);
        }
    } catch (...) {
        // A name that cannot be read or a refused allocation: another time.
    }
}

}  // namespace pole::platform
