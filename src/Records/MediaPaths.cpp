#include "Records/MediaPaths.h"

#include "Configuration/Files.h"
#include "Platform/Utf.h"

#include <iterator>
#include <stdexcept>
#include <system_error>

namespace pole {

namespace {

bool isInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    const auto relative = file.lexically_relative(folder);
    return !relative.empty() && relative.is_relative() && *relative.begin() != ".." && *relative.begin() != ".";
}

std::optional<std::filesystem::path> regularFileInside(const std::filesystem::path& path,
                                                       const std::filesystem::path& media) {
    std::error_code error;
    // A file named right in the (resolved) folder that is no link is its own
    // resolved path: one look instead of one per folder on the way.
    if (path.parent_path() == media && path.filename() != "." && path.filename() != "..") {
        const auto status = std::filesystem::symlink_status(path, error);
        if (!error && std::filesystem::is_regular_file(status)) return path;
    }
    const auto file = std::filesystem::canonical(path, error);
    if (error || !isInside(file, media) || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return file;
}

}  // namespace

std::vector<std::filesystem::path> relocatedMediaPaths(const std::filesystem::path& media,
                                                       const std::filesystem::path& storedPath) {
    std::vector<std::filesystem::path> places;
    const auto normal = storedPath.lexically_normal();
    for (auto part = normal.begin(); part != normal.end(); ++part) {
        if (*part != "media") continue;
        std::filesystem::path tail;
        bool plain = true;
        for (auto rest = std::next(part); rest != normal.end(); ++rest) {
            plain = plain && *rest != ".." && *rest != "." && !rest->empty();
            tail /= *rest;
        }
        if (plain && !tail.empty()) places.push_back(media / tail);
    }
    return places;
}

std::filesystem::path mediaFolderOf(const std::filesystem::path& dataFolder) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(dataFolder)) / "media";
}

std::optional<std::filesystem::path> resolvedMediaFolder(const std::filesystem::path& dataFolder) {
    std::error_code error;
    const auto expected = mediaFolderOf(dataFolder);
    auto media = std::filesystem::canonical(expected, error);
    if (error || media != expected) return std::nullopt;  // missing, or itself a link
    return media;
}

std::optional<std::filesystem::path> storedMediaFile(const std::filesystem::path& dataFolder,
                                                     std::string_view storedPath) {
    if (storedPath.empty() || !platform::decodeUtf8(storedPath)) return std::nullopt;
    const auto media = resolvedMediaFolder(dataFolder);
    if (!media) return std::nullopt;
    return storedMediaFileIn(dataFolder, *media, storedPath);
}

std::optional<std::filesystem::path> storedMediaFileIn(const std::filesystem::path& dataFolder,
                                                       const std::filesystem::path& media,
                                                       std::string_view storedPath) {
    if (storedPath.empty() || !platform::decodeUtf8(storedPath)) return std::nullopt;
    std::filesystem::path path{std::string(storedPath)};
    if (path.is_relative()) path = std::filesystem::absolute(dataFolder) / path;
    if (auto file = regularFileInside(path, media)) return file;
    // A data folder moved, copied or restored elsewhere: its records still
    // name the media of the old place.
    for (const auto& place : relocatedMediaPaths(media, path))
        if (auto file = regularFileInside(place, media)) return file;
    return std::nullopt;
}

std::vector<std::uint8_t> readStoredMediaFile(const std::filesystem::path& dataFolder, std::string_view storedPath) {
    const auto file = storedMediaFile(dataFolder, storedPath);
    if (!file) throw std::runtime_error("A referenced image/drawing file is missing or unreadable.");
    return readMediaFile(*file);
}

}  // namespace pole
