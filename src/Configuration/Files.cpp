#include "Configuration/Files.h"

#include "Configuration/Text.h"
#include "Platform/DurableFile.h"
#include "Platform/FileDescriptor.h"
#include "Platform/FolderSweep.h"
#include "Platform/Guid.h"
#include "Platform/Sha256.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace pole {
namespace {

using platform::FileDescriptor;
using platform::readFully;

}  // namespace

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
    Sha256Hasher hasher = openSha256();
    hasher.update(bytes);
    return toHex(hasher.finish());
}

std::string sha256File(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) {
        throw std::runtime_error("Cannot read synchronization file.");
    }
    Sha256Hasher hasher = openSha256();
    // Left unfilled: each read sets what is hashed of it.
    constexpr std::size_t blockBytes = 64 * 1024;
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(blockBytes);
    for (;;) {
        const ssize_t n = ::read(file.get(), block.get(), blockBytes);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("Cannot hash synchronization file.");
        if (n == 0) break;
        hasher.update(block.get(), static_cast<std::size_t>(n));
    }
    return toHex(hasher.finish());
}

std::filesystem::path temporaryPathNextTo(const std::filesystem::path& target) {
    std::string guid;
    try {
        guid = platform::newGuid();
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot create temporary filename.");
    }
    std::filesystem::path name = target.stem();
    name += "-" + guid;
    name += target.extension();
    return target.parent_path() / name;
}

namespace {

std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

bool isTemporaryNameFor(std::string_view name, const std::filesystem::path& target) {
    return platform::isGuidNamed(name, target.stem().string() + "-", target.extension().string());
}

void sweepTemporariesOf(const std::filesystem::path& target) noexcept {
    try {
        platform::sweepFolder(folderOf(target),
                              [&target](std::string_view name) { return isTemporaryNameFor(name, target); });
    } catch (...) {
        // No memory for the names: the next write sweeps.
    }
}

void flushFile(const std::filesystem::path& path) {
    if (platform::syncFile(path)) throw std::runtime_error("Cannot flush output file.");
}

void removeFileAndSidecars(std::filesystem::path path) {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::path sidecar = path;
        sidecar += suffix;
        std::filesystem::remove(sidecar, ignored);
    }
}

std::vector<std::uint8_t> readMediaFile(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw std::runtime_error("A referenced image/drawing file is missing or unreadable.");
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxMediaFileBytes) {
        throw std::runtime_error("Referenced image/drawing exceeds 100 MB.");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    if (!readFully(file.get(), bytes.data(), bytes.size())) throw std::runtime_error("Cannot read image/drawing.");
    return bytes;
}

void writeRestoredMediaFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) throw std::runtime_error("Cannot write restored image/drawing.");
    }
    flushFile(path);
}

std::filesystem::path normalizedPath(const std::filesystem::path& path) {
    std::filesystem::path full = std::filesystem::absolute(path).lexically_normal();
    if (!full.has_filename() && full.has_parent_path() && full != full.root_path()) full = full.parent_path();
    if (full == full.root_path()) return full;
    return std::filesystem::weakly_canonical(full.parent_path()) / full.filename();
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
    return normalizedPath(a) == normalizedPath(b);
}

void replaceFile(const std::filesystem::path& target,
                 const std::function<void(const std::filesystem::path& temporary)>& write,
                 std::string_view moveFailure) {
    replaceFileThrough(target, temporaryPathNextTo(target), write, "Cannot flush output file.", moveFailure);
}

void replaceFileThrough(const std::filesystem::path& target, const std::filesystem::path& temporary,
                        const std::function<void(const std::filesystem::path& temporary)>& write,
                        std::string_view flushFailure, std::string_view moveFailure) {
    const platform::FolderHold hold(folderOf(temporary));
    try {
        write(temporary);
        if (platform::syncFile(temporary)) throw std::runtime_error(std::string(flushFailure));
        if (platform::moveReplacing(temporary, target)) throw std::runtime_error(std::string(moveFailure));
    } catch (...) {
        removeFileAndSidecars(temporary);
        throw;
    }
    removeFileAndSidecars(temporary);
}

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        throw std::filesystem::filesystem_error("status", path, ec);
    }
    return std::filesystem::is_regular_file(status);
}

}  // namespace pole
