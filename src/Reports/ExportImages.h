#pragma once

#include "Records/Database.h"
#include "Records/Inspection.h"

#include <optional>
#include <string>
#include <string_view>

namespace pole::exports {

// The image an image source ("decay_diagram", "image_1".."image_3") holds
// for a record: the stored photo of that slot, else the file its record field
// names ("drawing_path", "photo1".."photo3"), read only from inside the
// database's media folder. No value when neither exists. Throws
// "Not an image export source." for any other source, and the media reader's
// sentences for a named file that cannot be read.
std::optional<Photo> imageSource(const Database& database, const Inspection& record, std::string_view source);

// UTF-16 form of an export text; "Invalid UTF-8 export text." when the text
// is not strict UTF-8.
std::u16string toWide(std::string_view text);

}  // namespace pole::exports
