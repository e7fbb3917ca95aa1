#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace pole {

// The "media" folder of a data folder, in weakly canonical form.
std::filesystem::path mediaFolderOf(const std::filesystem::path& dataFolder);

// The file a media path stored in a record names, when it is a regular file
// inside the data folder's media folder (a relative path counts from the data
// folder). A path that does not lead there but names ".../media/<rest>"
// (a data folder that was moved, copied or restored elsewhere) names
// "<rest>" in this media folder, under the same rule. Any other path, a
// media folder that is a link, and text that is not UTF-8 give no file.
std::optional<std::filesystem::path> storedMediaFile(const std::filesystem::path& dataFolder,
                                                     std::string_view storedPath);

// The data folder's media folder resolved once, for many look-ups: none when
// it is missing or itself a link.
std::optional<std::filesystem::path> resolvedMediaFolder(const std::filesystem::path& dataFolder);
// storedMediaFile with `media` from resolvedMediaFolder(dataFolder).
std::optional<std::filesystem::path> storedMediaFileIn(const std::filesystem::path& dataFolder,
                                                       const std::filesystem::path& media,
                                                       std::string_view storedPath);

// Where a stored path would lie in `media` if the data folder had moved:
// for each "media" part of the path, `media` / what follows it, when that
// holds no "." or ".." part. Lexical only.
std::vector<std::filesystem::path> relocatedMediaPaths(const std::filesystem::path& media,
                                                       const std::filesystem::path& storedPath);

// The bytes of the file a stored media path names. A path outside the media
// folder is treated as a missing file; otherwise readMediaFile's rules apply.
std::vector<std::uint8_t> readStoredMediaFile(const std::filesystem::path& dataFolder, std::string_view storedPath);

}  // namespace pole
