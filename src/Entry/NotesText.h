#pragma once

#include "Records/GpsReading.h"

#include <optional>
#include <string>
#include <string_view>

namespace pole {

// The most UTF-16 units the comments of a record may hold.
inline constexpr std::size_t notesLimit = 255;

// The comments with an abbreviation's code appended: one space between
// them unless the comments are empty, then normalised (line breaks become
// spaces, quotes after numbers primes). Throws the notes rule's sentence.
std::u16string withAbbreviation(std::u16string comments, std::u16string_view code);

// "Latitude: " and "Longitude: " with six decimals, or "?" without a reading.
std::string latitudeLine(const std::optional<GpsReading>& reading);
std::string longitudeLine(const std::optional<GpsReading>& reading);

}  // namespace pole
