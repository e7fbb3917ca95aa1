#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Parsers for the values inside NMEA 0183 fields. None throws: a field that
// does not hold what is asked for gives no value.
namespace pole::nmea {

// Decimal integer, optional leading "-", the whole field, fits 32 bits.
std::optional<std::int32_t> parseIntField(std::string_view field);

// A finite number in general format, the whole field.
std::optional<double> parseDoubleField(std::string_view field);

std::optional<std::int32_t> parseIntInRange(std::string_view field, std::int32_t min, std::int32_t max);
std::optional<double> parseDoubleInRange(std::string_view field, double min, double max);

// The satellite number 1-999 as text without leading zeros ("07" gives
// "7"); empty when the field is no such number.
std::string satelliteId(std::string_view field);

// Degrees from "(d)ddmm.mmmm" and its hemisphere letter; south and west are
// negative.
std::optional<double> parseCoordinate(std::string_view value, std::string_view hemisphere, bool isLatitude);

// Unix seconds of "hhmmss[.ss]" on the "ddmmyy" date, or without a date on
// the day that puts it within 12 hours of `now`. No value when the time is
// more than 300 s before or 60 s after `now` (Unix seconds).
std::optional<std::int64_t> parseUtcTime(std::string_view time, std::string_view date, std::int64_t now);

}  // namespace pole::nmea
