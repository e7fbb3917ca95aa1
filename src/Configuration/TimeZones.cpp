#include "Configuration/TimeZones.h"

#include <date/tz.h>

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace pole {
namespace {

constexpr std::array<SupportedTimeZone, 8> zones = {{
    {"Eastern", "Eastern Standard Time", "America/New_York"},
    {"Central", "Central Standard Time", "America/Chicago"},
    {"Mountain", "Mountain Standard Time", "America/Denver"},
    {"Mountain (Arizona)", "US Mountain Standard Time", "America/Phoenix"},
    {"Pacific", "Pacific Standard Time", "America/Los_Angeles"},
    {"Alaska", "Alaskan Standard Time", "America/Anchorage"},
    {"Aleutian", "Aleutian Standard Time", "America/Adak"},
    {"Hawaii", "Hawaiian Standard Time", "Pacific/Honolulu"},
}};

// Other tz database names that follow one of the eight zones' rules.
struct Alias {
    std::string_view ianaName;
    std::string_view id;
};
constexpr std::array<Alias, 27> aliases = {{
    {"US/Eastern", "Eastern Standard Time"},
    {"EST5EDT", "Eastern Standard Time"},
    {"America/Detroit", "Eastern Standard Time"},
    {"America/Indiana/Indianapolis", "Eastern Standard Time"},
    {"America/Indianapolis", "Eastern Standard Time"},
    {"America/Kentucky/Louisville", "Eastern Standard Time"},
    {"America/Louisville", "Eastern Standard Time"},
    {"US/Central", "Central Standard Time"},
    {"CST6CDT", "Central Standard Time"},
    {"America/Indiana/Knox", "Central Standard Time"},
    {"America/Menominee", "Central Standard Time"},
    {"America/North_Dakota/Center", "Central Standard Time"},
    {"US/Mountain", "Mountain Standard Time"},
    {"MST7MDT", "Mountain Standard Time"},
    {"America/Boise", "Mountain Standard Time"},
    {"US/Arizona", "US Mountain Standard Time"},
    {"MST", "US Mountain Standard Time"},
    {"US/Pacific", "Pacific Standard Time"},
    {"PST8PDT", "Pacific Standard Time"},
    {"US/Alaska", "Alaskan Standard Time"},
    {"America/Juneau", "Alaskan Standard Time"},
    {"America/Sitka", "Alaskan Standard Time"},
    {"America/Nome", "Alaskan Standard Time"},
    {"America/Yakutat", "Alaskan Standard Time"},
    {"US/Aleutian", "Aleutian Standard Time"},
    {"US/Hawaii", "Hawaiian Standard Time"},
    {"HST", "Hawaiian Standard Time"},
}};

constexpr std::string_view fallbackZone = "Eastern Standard Time";

const SupportedTimeZone* findZone(std::string_view id) {
    for (const auto& zone : zones) {
        if (zone.id == id) return &zone;
    }
    return nullptr;
}

const date::time_zone* rulesOf(std::string_view id) {
    const SupportedTimeZone* zone = findZone(id);
    if (!zone) throw std::runtime_error("Select a supported US time zone.");
    try {
        return date::locate_zone(zone->ianaName);
    } catch (const std::runtime_error&) {
        throw std::runtime_error("Selected time zone is unavailable on this system.");
    } catch (...) {
        throw std::runtime_error("Cannot read time zone rules.");
    }
}

// The system zone's name: TZ when it names a zone, else /etc/localtime.
std::string systemZoneName() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string_view name = tz;
        if (name.front() == ':') name.remove_prefix(1);
        return std::string(name);
    }
    return std::string(date::current_zone()->name());
}

}  // namespace

std::span<const SupportedTimeZone> supportedTimeZones() { return zones; }

std::string defaultTimeZoneFor(std::string_view ianaName) {
    for (const auto& zone : zones) {
        if (zone.ianaName == ianaName) return std::string(zone.id);
    }
    for (const auto& alias : aliases) {
        if (alias.ianaName == ianaName) return std::string(alias.id);
    }
    return std::string(fallbackZone);
}

std::string defaultTimeZone() {
    try {
        return defaultTimeZoneFor(systemZoneName());
    } catch (...) {
        return std::string(fallbackZone);
    }
}

bool isSupportedTimeZone(std::string_view id) { return findZone(id) != nullptr; }

std::int32_t utcOffsetMinutes(std::string_view id, std::chrono::system_clock::time_point utc) {
    const date::time_zone* zone = rulesOf(id);
    try {
        const auto info = zone->get_info(std::chrono::time_point_cast<std::chrono::seconds>(utc));
        return static_cast<std::int32_t>(info.offset.count() / 60);
    } catch (...) {
        throw std::runtime_error("Cannot convert inspection time to the selected time zone.");
    }
}

std::int32_t todayInTimeZone(std::string_view id, std::chrono::system_clock::time_point utc) {
    const auto local = utc + std::chrono::minutes(utcOffsetMinutes(id, utc));
    return static_cast<std::int32_t>(std::chrono::floor<std::chrono::days>(local).time_since_epoch().count());
}

std::int32_t todayInTimeZone(std::string_view id) { return todayInTimeZone(id, std::chrono::system_clock::now()); }

}  // namespace pole
