#pragma once

#include "Records/Inspection.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pole {

class Database;

// True when the bytes begin with the signature of the MIME type ("image/jpeg"
// or "image/png"); any other type is false.
bool photoSignatureMatches(const Photo& photo);

// "image_" + slot + "_" + suffix ("mime" or "data").
std::string photoColumnName(int slot, const std::string& suffix);

// Sets or clears both columns of one slot.
void writePhotoColumns(sqlite3* connection, std::int64_t recordId, int slot, const std::optional<Photo>& photo);

// Removes the given slot (none: removes nothing) and packs the remaining
// photos and photo paths down into slots 1, 2, ... in their old order.
// Returns the record with its photo keys renumbered; own savepoint.
Inspection deletePhotoSlot(Database& database, const Inspection& record, std::optional<int> slot);

// The file a stored path names when it resolves to a regular file inside
// the media folder; none otherwise.
std::optional<std::filesystem::path> resolveMediaFile(const std::filesystem::path& mediaFolder,
                                                      const std::string& pathText);

// Copies the bytes of the record's drawing file into drawing_data, unless the
// stored path is unchanged and its bytes are present. Only files inside the
// media folder are read; any other path stores NULL.
void storeDrawingData(sqlite3* connection, const Inspection& record, const std::filesystem::path& mediaFolder);

}  // namespace pole
