/*
 * Answers whether a record's photo slot is filled, fetches the picture for its thumbnail and
 * deletes a slot's former file. Bytes in the database come before the file named by the record's
 * field. Deletion works from the record as already updated, so the slot's field must be cleared
 * first or its own path still counts as a reference.
 */
#include "Documentation/PhotoSlots.h"

#include "Records/Database.h"
#include "Records/MediaPaths.h"

#include <stdexcept>
#include <system_error>

namespace pole {

namespace {

// Resolves links and dots even when the end of the path does not exist, so a missing folder can
// still be compared.
std::filesystem::path canonicalFolder(const std::filesystem::path& folder) {
    std::error_code error;
    auto result = std::filesystem::weakly_canonical(folder, error);
    if (error) throw std::filesystem::filesystem_error("weakly_canonical", folder, error);
    return result;
}

}  // namespace

std::string photoField(int slot) { return "photo" + std::to_string(slot); }

bool hasPhoto(const Database& database, const Inspection& record, int slot) {
    return database.hasPhotoData(record.id, slot) || !inspectionFieldText(record, photoField(slot)).empty();
}

std::vector<std::uint8_t> thumbnailBytes(const Database& database, const std::filesystem::path& dataFolder,
                                         std::int64_t recordId, int slot, const std::string& path) {
    if (auto stored = database.photo(recordId, slot)) return std::move(stored->data);
    if (!storedMediaFile(dataFolder, path)) {
        // A file that is there but not under "media" is refused on purpose;
        // say so rather than call it missing.
        std::error_code error;
        const std::filesystem::path named(path);
        if (!path.empty() &&
            std::filesystem::is_regular_file(named.is_relative() ? dataFolder / named : named, error))
            throw std::runtime_error("The image file is outside the data folder's \"media\" folder, so it is not "
                                     "read. Add it again from FILE.");
        throw std::runtime_error("A referenced image/drawing file is missing or unreadable.");
    }
    return readStoredMediaFile(dataFolder, path);
}

double thumbnailMaxWidth(int pixelWidth, int pixelHeight) {
    // Scales the width by 300 / height: 600 x 400 gives 450. The cast comes first, so the
    // multiplication cannot overflow an int.
    return static_cast<double>(pixelWidth) * 300 / pixelHeight;
}

bool removeUnreferencedPhotoFile(const std::filesystem::path& dataFolder, const Inspection& updated,
                                 const std::string& oldPath) {
    if (oldPath.empty()) return false;
    for (const std::string& key : {photoField(1), photoField(2), photoField(3), std::string("drawing_path")}) {
        if (inspectionFieldText(updated, key) == oldPath) return false;
    }
    const std::filesystem::path recordFolder = canonicalFolder(dataFolder / "media" / std::to_string(updated.id));
    // A relative path counts from the data folder, as everywhere media paths
    // are read.
    const std::filesystem::path file = dataFolder / std::filesystem::path(oldPath);
    // Only a file directly in the record's folder passes. For record 7, "media/7/../8/a.jpg"
    // resolves to folder 8 and is left alone, as is a file in a subfolder of 7.
    if (canonicalFolder(file.parent_path()) != recordFolder) return false;
    std::error_code error;
    // Only the parent was resolved, so if the name is itself a symbolic link, the link goes and
    // its destination stays.
    const bool removed = std::filesystem::remove(file, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        throw std::filesystem::filesystem_error("remove", file, error);
    }
    return removed;
}

}  // namespace pole
