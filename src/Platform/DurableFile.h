#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

// Failures here are returned, not thrown: the errno as a std::error_code of
// std::system_category(), the value a thrown std::system_error would carry
// (the standard library's non-throwing form, as in std::filesystem). Every
// caller branches on the step that failed to pick its own sentence ("Cannot
// open saved media for durable flush" or "Cannot flush media to local
// storage"), and the diagnostics log and the backup's early flush go on
// without one, so an exception would only be caught again at each call.
namespace pole::platform {

// Flushes an existing file's data to the disk (open for writing, fsync).
[[nodiscard]] std::error_code syncFile(const std::filesystem::path& path);

// The outcome of each step of syncFile: opening the file for writing, then
// flushing it. `flush` is empty when opening failed.
struct FileSyncSteps {
    std::error_code open;
    std::error_code flush;
};
[[nodiscard]] FileSyncSteps syncFileSteps(const std::filesystem::path& path);

// Starts writing the bytes [offset, offset + length) of an open file to the
// disk without waiting, so that a later flush has less left to write. Only
// a hint: a failure is left for that flush to report.
void startWriteback(int fd, std::uint64_t offset, std::uint64_t length);

// Flushes a folder's entries to the disk, so a rename inside it survives a
// power cut.
[[nodiscard]] std::error_code syncFolder(const std::filesystem::path& folder);

// Moves `from` over `to` in one step (rename), then flushes the folder of
// `to`. Both must be on one file system; callers place `from` beside `to`.
[[nodiscard]] std::error_code moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace pole::platform

namespace pole::platform {

// Creates a folder and its missing parents, each new one with mode 0700.
[[nodiscard]] std::error_code createPrivateFolders(const std::filesystem::path& folder);

}  // namespace pole::platform
