/*
 * Finds the picture bytes for one image column of one record, and converts export text to UTF-16.
 * Both imageSource overloads end in readImage, which tries the stored photo first and then the
 * media file named in the record. They differ in when the database is asked for a photo: one asks
 * for each photo slot, the other only where StoredPhotos, filled once by its constructor, has the
 * slot marked.
 */
#include "Reports/ExportImages.h"

#include "Configuration/ExportDefinition.h"
#include "Platform/Utf.h"
#include "Records/MediaPaths.h"
#include "Records/RecordPhotos.h"
#include "Records/Statement.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace pole::exports {

std::u16string toWide(std::string_view text) {
    auto wide = platform::decodeUtf8(text);
    if (!wide) throw std::runtime_error("Invalid UTF-8 export text.");
    return std::move(*wide);
}

namespace {

// The record's image for the source; `mayBeStored` says whether its photo
// slot may hold a stored photo.
template <typename MayBeStored>
std::optional<Photo> readImage(const Database& database, const Inspection& record, std::string_view source,
                               MayBeStored mayBeStored) {
    // This check has to come first, because the slot below is taken from the last character of the
    // source.
    if (!isImageSource(source)) throw std::runtime_error("Not an image export source.");
    const bool drawing = source == "decay_diagram";
    // "image_2" gives '2' - '0' = 2, which serves as photo slot and as index into pathKeys. The
    // drawing takes index 0 and has no stored photo.
    const int slot = drawing ? 0 : source.back() - '0';
    if (!drawing && mayBeStored(slot)) {
        if (auto stored = database.photo(record.id, slot)) return stored;
    }
    static const std::string pathKeys[] = {"drawing_path", "photo1", "photo2", "photo3"};
    const std::string path = inspectionFieldText(record, pathKeys[slot]);
    if (path.empty()) return std::nullopt;
    // The result is dropped; the call rejects a path that is not valid UTF-8 before the file is
    // read.
    toWide(path);
    Photo image;
    image.data = readStoredMediaFile(database.mediaFolder().parent_path(), path);
    // A drawing is labelled BMP by its source alone. A photo counts as PNG when its first byte is
    // 0x89, the start of the PNG signature, and as JPEG otherwise.
    if (drawing)
        image.mime = "image/bmp";
    else
        image.mime = image.data.size() > 1 && image.data[0] == 0x89 ? "image/png" : "image/jpeg";
    return image;
}

}  // namespace

std::optional<Photo> imageSource(const Database& database, const Inspection& record, std::string_view source) {
    return readImage(database, record, source, [](int) { return true; });
}

std::optional<Photo> imageSource(const Database& database, const Inspection& record, std::string_view source,
                                 const StoredPhotos& stored) {
    return readImage(database, record, source, [&](int slot) { return stored.has(record.id, slot); });
}

StoredPhotos::StoredPhotos(const Database& database) {
    // typeof() tells NULL from a blob without reading the blob.
    std::string slotFlags;
    // Each slot gets one bit, so a record with photos 1 and 3 yields 1 | 4 = 5.
    for (int slot = 1; slot <= 3; ++slot) {
        slotFlags += fmt::format("{}((typeof({})<>'null')<<{})", slot > 1 ? "|" : "", photoColumnName(slot, "data"),
                             slot - 1);
    }
    // The ascending order is required by the binary search in has().
    Statement statement(database.connection(),
                        "SELECT id," + slotFlags + " AS slots FROM inspections WHERE slots<>0 ORDER BY id");
    while (statement.stepRow())
        slots_.emplace_back(statement.columnInt64(0), static_cast<unsigned>(statement.columnInt64(1)));
}

bool StoredPhotos::has(std::int64_t id, int slot) const {
    const auto found = std::lower_bound(slots_.begin(), slots_.end(), id,
                                        [](const auto& entry, std::int64_t key) { return entry.first < key; });
    // Slots count from 1: with flags 5, slot 3 tests 5 >> 2 & 1 = 1 and slot 2 tests 5 >> 1 & 1 =
    // 0.
    return found != slots_.end() && found->first == id && (found->second >> (slot - 1) & 1u) != 0;
}

}  // namespace pole::exports
