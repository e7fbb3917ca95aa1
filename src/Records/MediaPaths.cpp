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

std::optional<std::filesystem::path> storedMediaFile(const std::filesystem::path& dataFolder,
                                                     std::string_view storedPath) {
    if (storedPath.empty() || !platform::decodeUtf8(storedPath)) return std::nullopt;
    std::error_code error;
    const auto media = std::filesystem::canonical(mediaFolderOf(dataFolder), error);
    if (error || media != mediaFolderOf(dataFolder)) return std::nullopt;  // missing, or itself a link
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
