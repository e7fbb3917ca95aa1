#pragma once

#include "Platform/FolderRemoval.h"

#include <filesystem>
#include <string>

namespace pole {

class Database;

// Deletes every record and sync receipt, then the data folder's "media"
// folder with everything in it. A "media" folder that resolves anywhere but
// directly inside the data folder is refused with "Clear refused: media
// directory is redirected outside its managed location." before anything
// is deleted; a failing check or record delete throws as well, leaving
// records and media as they were. A failing media removal does not throw:
// its reason is returned (empty when everything was removed).
std::string clearMedia(Database& database, const std::filesystem::path& dataFolder,
                       platform::FolderRemoval& removal);

// The status line after a clear, from clearMedia's answer.
std::string clearedStatusText(const std::string& mediaFailure);

}  // namespace pole
