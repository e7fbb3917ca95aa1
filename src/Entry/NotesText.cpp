/*
 * Builds the notes text and the two position lines shown with it.
 */
#include "Entry/NotesText.h"

#include "Records/FieldRules.h"

#include <fmt/format.h>

namespace pole {

std::u16string withAbbreviation(std::u16string comments, std::u16string_view code) {
    if (!comments.empty()) comments += u' ';
    comments += code;
    // The rule runs on the joined text, so what was already in the comments can also be changed or
    // cause the throw.
    return normalizeNotes(std::move(comments));
}

std::string latitudeLine(const std::optional<GpsReading>& reading) {
    return reading ? fmt::format("Latitude: {:.6f}", reading->latitude) : std::string("Latitude: ?");
}

std::string longitudeLine(const std::optional<GpsReading>& reading) {
    return reading ? fmt::format("Longitude: {:.6f}", reading->longitude) : std::string("Longitude: ?");
}

}  // namespace pole
