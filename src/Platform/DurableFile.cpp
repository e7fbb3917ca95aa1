/*
 * Makes file and folder changes last through a power cut, and creates private folders. Files and
 * folders go through one open-then-fsync routine, whose result is returned whole or reduced to its
 * first error. moveReplacing does not flush the content of `from`, so that has to be synced before
 * the move.
 */
#include "Platform/DurableFile.h"

#include "Platform/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pole::platform {
namespace {

std::error_code lastError() { return {errno, std::system_category()}; }

FileSyncSteps syncPath(const std::filesystem::path& path, int flags) {
    const FileDescriptor fd(::open(path.c_str(), flags | O_CLOEXEC));
    if (!fd) return {lastError(), {}};
    FileSyncSteps result;
    if (::fsync(fd.get()) != 0) result.flush = lastError();
    return result;
}

std::error_code firstError(const FileSyncSteps& steps) { return steps.open ? steps.open : steps.flush; }

}  // namespace

std::error_code syncFile(const std::filesystem::path& path) { return firstError(syncPath(path, O_WRONLY)); }

FileSyncSteps syncFileSteps(const std::filesystem::path& path) { return syncPath(path, O_WRONLY); }

void startWriteback(int fd, std::uint64_t offset, std::uint64_t length) {
    ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}

std::error_code syncFolder(const std::filesystem::path& folder) {
    // A bare name such as "a.txt" has an empty parent_path, which here means the current folder.
    return firstError(syncPath(folder.empty() ? std::filesystem::path(".") : folder, O_RDONLY | O_DIRECTORY));
}

std::error_code moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
    // An error from here comes after the rename: `to` is already replaced.
    return syncFolder(to.parent_path());
}

}  // namespace pole::platform

namespace pole::platform {

std::error_code createPrivateFolders(const std::filesystem::path& folder) {
    if (folder.empty()) return std::make_error_code(std::errc::invalid_argument);
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return {};
    // The root is its own parent, so the comparison ends the recursion there.
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        if (auto parentError = createPrivateFolders(folder.parent_path())) return parentError;
    }
    // Another process may create the folder after the check above, so EEXIST passes; the check
    // below still refuses a file of that name.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::system_category()};
    if (!std::filesystem::is_directory(folder, ec)) return std::make_error_code(std::errc::not_a_directory);
    return {};
}

}  // namespace pole::platform
