#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pole {

// One supported US zone: the label shown to the user, the stored Windows
// zone identifier and the tz database zone that supplies its rules.
struct SupportedTimeZone {
    std::string_view label;
    std::string_view id;
    std::string_view ianaName;
};

// The eight supported zones, in the order they are offered.
std::span<const SupportedTimeZone> supportedTimeZones();

// The identifier of the system's zone when it is one of the eight, else
// "Eastern Standard Time".
std::string defaultTimeZone();

// The identifier for a tz database zone name (aliases of a supported zone
// included), else "Eastern Standard Time".
std::string defaultTimeZoneFor(std::string_view ianaName);

// Exact, case-sensitive membership test.
bool isSupportedTimeZone(std::string_view id);

// Minutes to add to UTC to get local time in the zone at `utc`.
std::int32_t utcOffsetMinutes(std::string_view id, std::chrono::system_clock::time_point utc);

// Days from 1970-01-01 to the local date in the zone at `utc` (now by default).
std::int32_t todayInTimeZone(std::string_view id);
std::int32_t todayInTimeZone(std::string_view id, std::chrono::system_clock::time_point utc);

}  // namespace pole
