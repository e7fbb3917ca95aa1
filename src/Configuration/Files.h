#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Largest media file (photo or drawing) read or written: 100 MiB.
inline constexpr std::uintmax_t maxMediaFileBytes = 104857600;

inline constexpr std::string_view saveOutputFailure =
    "Cannot save output. Close any viewer using the file and check folder permissions.";

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

// SHA-256 of a whole file, read in 64 KiB blocks.
std::string sha256File(const std::filesystem::path& path);

// stem + "-{GUID}" + extension, in the target's folder. Creates nothing.
std::filesystem::path temporaryPathNextTo(const std::filesystem::path& target);

// True for a name temporaryPathNextTo(target) gives.
bool isTemporaryNameFor(std::string_view name, const std::filesystem::path& target);

// Removes the temporaries that replacements of `target` which never ended
// (a killed process) left beside it, unless a writer holds the folder
// (platform::FolderHold). Never throws.
void sweepTemporariesOf(const std::filesystem::path& target) noexcept;

// Flushes an existing file to the disk; "Cannot flush output file.".
void flushFile(const std::filesystem::path& path);

// A regular file (true) or nothing there (false); other failures than "not
// found" throw.
bool isRegularFile(const std::filesystem::path& path);

// Removes a file and its "-journal", "-wal" and "-shm" companions; never throws.
void removeFileAndSidecars(std::filesystem::path path);

std::vector<std::uint8_t> readMediaFile(const std::filesystem::path& path);
void writeRestoredMediaFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The comparison form of a path: absolute, lexically normal, its existing
// parent folders resolved through links.
std::filesystem::path normalizedPath(const std::filesystem::path& path);

// True when both paths name one existing file, or when their normalised
// forms are equal (so a path that does not exist yet can still match).
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Crash-safe replacement: `write` fills a temporary beside `target`, which is
// then flushed and moved over the target in one step. On any failure the
// temporary is removed and the target keeps its old content; a failed move
// throws std::runtime_error with `moveFailure`. The folder is held
// (platform::FolderHold) meanwhile, so no sweep takes the temporary.
void replaceFile(const std::filesystem::path& target,
                 const std::function<void(const std::filesystem::path& temporary)>& write,
                 std::string_view moveFailure = saveOutputFailure);
// The same through the given temporary; a failed flush throws
// std::runtime_error with `flushFailure`.
void replaceFileThrough(const std::filesystem::path& target, const std::filesystem::path& temporary,
                        const std::function<void(const std::filesystem::path& temporary)>& write,
                        std::string_view flushFailure, std::string_view moveFailure);

}  // namespace pole
