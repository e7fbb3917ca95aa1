#pragma once

#include "Records/GpsReading.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// One satellite in view as its receiver reports it.
struct GpsSatellite {
    std::string id;      // 1-999 without leading zeros
    std::string talker;  // of the GSV sentence that reported it: "GP", "GL", ...
    std::optional<std::int32_t> elevation;  // degrees, 0-90
    std::optional<std::int32_t> azimuth;    // degrees, 0-359
    std::optional<std::int32_t> snr;        // dB-Hz, 0-99
    bool used = false;                      // listed by a recent GSA of the same talker

    friend bool operator==(const GpsSatellite&, const GpsSatellite&) = default;
};

// What a receiver reports besides its fix, merged and filtered by time.
struct GpsSnapshot {
    std::optional<GpsReading> fix;  // the current fix, at most 4 s old
    std::optional<double> pdop;
    std::optional<double> hdop;  // from GSA or GGA, whichever came last
    std::optional<double> vdop;
    std::optional<double> speedKmh;
    std::optional<double> courseDegrees;   // true track, 0-360
    std::optional<double> altitudeMeters;  // above mean sea level
    std::string fixStatus = "Unavailable";  // "Unavailable", "No fix", "Fix available", "2D" or "3D"
    std::vector<GpsSatellite> satellites;   // at most 128, by talker, then id as text
    std::int32_t validSentences = 0;
    std::int32_t badSentences = 0;

    friend bool operator==(const GpsSnapshot&, const GpsSnapshot&) = default;
};

}  // namespace pole
