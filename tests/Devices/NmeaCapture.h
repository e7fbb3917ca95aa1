#pragma once

#include "Devices/GpsSnapshot.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Helpers that write NMEA the way receivers do and replay captures.
namespace norv::test::nmea {

// "$" body "*" checksum CR LF; the checksum digits in upper or lower case.
std::string sentence(std::string_view body, bool lowerCaseChecksum = false);

// The moment the parser tests take as now: 2024-02-29T10:00:00Z.
inline constexpr std::int64_t now = 1709200800;

// A GGA sentence of a receiver without a fix.
inline const std::string noFixGga = sentence("GPGGA,,,,,,0,00,,,M,,M,,");

// "hhmmss" + fraction and "ddmmyy" of a Unix second.
std::string timeField(std::int64_t unixSeconds, std::string_view fraction = ".00");
std::string dateField(std::int64_t unixSeconds);

// The system clock in whole Unix seconds.
std::int64_t nowSeconds();

// A capture from tests/Devices/data.
std::string readCapture(const std::string& name);

// Moves every time and date of a capture so that its first epoch falls on
// `firstEpoch` (Unix seconds) and recomputes the checksums; a checksum that
// was wrong stays wrong. Lines that are no sentence are kept as they are.
std::string restamp(std::string_view capture, std::int64_t firstEpoch);

// The whole Unix second of a sentence's time field (of GGA, GNS, RMC, GLL,
// GST, "PUBX,00"), taking the date from `dateOf`; -1 for a sentence without
// a time.
std::int64_t sentenceSecond(std::string_view line, std::int64_t dateOf);

struct Epoch {
    std::int64_t second = 0;
    pole::GpsSnapshot snapshot;  // taken at the end of the epoch
};

// Feeds a capture line by line as a receiver would send it in real time:
// each epoch's sentences with `now` at that epoch's second, and a snapshot at
// the end of each epoch.
std::vector<Epoch> replay(std::string_view capture, double uereMeters);

// Lines of a text, each with its line end.
std::vector<std::string_view> lines(std::string_view text);

}  // namespace norv::test::nmea
