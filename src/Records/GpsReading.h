#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pole {

// Where a position came from; stored as the plain int in positionSource.
enum class GpsPositionSource : std::int32_t {
    None = 0,
    SerialNmea = 1,
    LocationCellular = 2,
    LocationSatellite = 3,
    LocationWifi = 4,
    LocationIpAddress = 5,
    LocationUnknown = 6,
    LocationDefault = 7,
    LocationObfuscated = 8,
    Simulated = 9,
};

// How horizontalAccuracy was derived; stored as the plain int in accuracyMethod.
enum class GpsAccuracyMethod : std::int32_t {
    ReceiverReported = 1,
    GstErrorEllipse = 2,
    EstimatedFromHdop = 3,
};

// One GPS fix. A member a producer does not fill keeps its empty value.
struct GpsReading {
    double latitude = 0.0;   // degrees, north positive
    double longitude = 0.0;  // degrees, east positive
    std::optional<double> horizontalAccuracy;  // metres
    std::string dateTimeUtc;                   // "YYYY-MM-DDTHH:MM:SSZ" or empty
    std::int32_t positionSource = 0;           // GpsPositionSource code, 0 = not set
    std::string sourceDetail;                  // not stored with a record
    std::optional<std::int32_t> satellitesUsed;
    std::optional<double> hdop;
    std::optional<std::int32_t> fixQuality;      // 1-5, as the GGA quality indicator
    std::optional<std::int32_t> accuracyMethod;  // GpsAccuracyMethod code

    // Both coordinates finite, latitude within [-90, 90], longitude within [-180, 180].
    bool hasValidCoordinates() const;

    // A well-formed stamp at most 10 s old and at most 2 s ahead of
    // nowMillis (milliseconds since the Unix epoch, UTC).
    bool isFresh(std::int64_t nowMillis) const;

    friend bool operator==(const GpsReading&, const GpsReading&) = default;
};

// "YYYY-MM-DDTHH:MM:SSZ" of a second since the Unix epoch (floor division
// for negative inputs).
std::string formatUtcTimestamp(std::int64_t secondsSinceEpoch);

}  // namespace pole
