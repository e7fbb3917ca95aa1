#pragma once

#include "Records/Inspection.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pole {

class Database;

// "photo1" to "photo3": the record field holding a slot's file path.
std::string photoField(int slot);

// A slot is taken when the database holds its bytes or its field names a
// file. Database errors propagate.
bool hasPhoto(const Database& database, const Inspection& record, int slot);

// The picture of a slot's thumbnail: the stored bytes, else the slot's file
// when it is a regular file in the data folder's media folder. Throws
// std::runtime_error with the reason when there is neither.
std::vector<std::uint8_t> thumbnailBytes(const Database& database, const std::filesystem::path& dataFolder,
                                         std::int64_t recordId, int slot, const std::string& path);

// The width a picture takes at the thumbnail height of 300.
double thumbnailMaxWidth(int pixelWidth, int pixelHeight);

// After a slot was removed from `updated`: deletes the slot's former file
// `oldPath` when no photo field (nor the drawing) of the record names it
// any more and it lies in the record's own media folder. True when a file
// was removed; a file already gone is no error. Throws
// std::filesystem::filesystem_error naming "weakly_canonical" or "remove".
bool removeUnreferencedPhotoFile(const std::filesystem::path& dataFolder, const Inspection& updated,
                                 const std::string& oldPath);

}  // namespace pole
