#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace pole {

class Database;

// The bitmaps the tablet writes into a record's media folder:
// "tablet-drawing-{GUID}.bmp" and "tablet-raster-edit-{GUID}.bmp", and the
// temporaries they are written to first ("tablet-drawing-{GUID}-{GUID}.bmp").
bool isTabletDrawingName(std::string_view name);

// Removes those of `files` that are tablet bitmaps (regular files of the
// current user) which no stored record or draft names as its drawing.
// Never throws; what cannot be checked or removed stays.
void removeUnnamedDrawings(const Database& database, const std::vector<std::filesystem::path>& files) noexcept;

// Removes the tablet bitmaps that no stored record or draft names from the
// numbered record folders of `dataFolder`'s media folder: what writers
// killed before their record was stored left. A folder a writer holds
// (platform::FolderHold) stays as it is, and the names are looked up while
// the folder is taken, so a bitmap stored meanwhile stays. Never throws.
void sweepTabletDrawings(const Database& database, const std::filesystem::path& dataFolder) noexcept;

}  // namespace pole
