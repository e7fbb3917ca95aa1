#pragma once

#include "Records/Database.h"
#include "Records/Inspection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pole::exports {

// The image an image source ("decay_diagram", "image_1".."image_3") holds
// for a record: the stored photo of that slot, else the file its record field
// names ("drawing_path", "photo1".."photo3"), read only from inside the
// database's media folder. No value when neither exists. Throws
// "Not an image export source." for any other source, and the media reader's
// sentences for a named file that cannot be read.
std::optional<Photo> imageSource(const Database& database, const Inspection& record, std::string_view source);

// Which photo slots of which records hold a stored photo, read in one pass
// over the records (without reading the photos), so that an export of many
// records asks for stored photos only where there are some.
class StoredPhotos {
public:
    explicit StoredPhotos(const Database& database);
    bool has(std::int64_t id, int slot) const;

private:
    std::vector<std::pair<std::int64_t, unsigned>> slots_;  // ascending ids; bit slot-1 per stored photo
};

// imageSource with the stored photos known beforehand.
std::optional<Photo> imageSource(const Database& database, const Inspection& record, std::string_view source,
                                 const StoredPhotos& stored);

// UTF-16 form of an export text; "Invalid UTF-8 export text." when the text
// is not strict UTF-8.
std::u16string toWide(std::string_view text);

}  // namespace pole::exports
