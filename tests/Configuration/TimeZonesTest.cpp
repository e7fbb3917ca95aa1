#include "Configuration/TimeZones.h"

#include <date/date.h>
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace {

using norv::test::refusalOf;
using std::chrono::system_clock;

system_clock::time_point utcInstant(const std::string& text) {
    std::istringstream in(text);
    date::sys_seconds instant;
    in >> date::parse("%Y-%m-%dT%H:%M:%S", instant);
    EXPECT_FALSE(in.fail()) << text;
    return instant;
}

TEST(TimeZones, TableOrderLabelsAndMembership) {
    const auto zones = pole::supportedTimeZones();
    ASSERT_EQ(zones.size(), 8u);
    EXPECT_EQ(zones[0].label, "Eastern");
    EXPECT_EQ(zones[3].label, "Mountain (Arizona)");
    EXPECT_EQ(zones[3].id, "US Mountain Standard Time");
    EXPECT_EQ(zones[7].id, "Hawaiian Standard Time");
    for (const auto& zone : zones) EXPECT_TRUE(pole::isSupportedTimeZone(zone.id)) << zone.id;
    for (const char* id : {"eastern standard time", "Eastern Standard Time ", "", "UTC", "America/New_York"}) {
        EXPECT_FALSE(pole::isSupportedTimeZone(id)) << id;
    }
}

// Offsets around the 2024 transitions, taken from python's zoneinfo over the
// system tz database.
TEST(TimeZones, UtcOffsetsMatchTheTzDatabase) {
    struct Case {
        const char* id;
        const char* utc;
        int offset;
    };
    const Case cases[] = {
        {"Eastern Standard Time", "2024-01-15T12:00:00", -300},
        {"Eastern Standard Time", "2024-07-15T12:00:00", -240},
        {"Eastern Standard Time", "2024-03-10T06:59:59", -300},
        {"Eastern Standard Time", "2024-03-10T07:00:00", -240},
        {"Eastern Standard Time", "2024-11-03T05:59:59", -240},
        {"Eastern Standard Time", "2024-11-03T06:00:00", -300},
        {"Central Standard Time", "2024-01-15T12:00:00", -360},
        {"Central Standard Time", "2024-07-15T12:00:00", -300},
        {"Central Standard Time", "2024-03-10T07:59:59", -360},
        {"Central Standard Time", "2024-03-10T08:00:00", -300},
        {"Central Standard Time", "2024-11-03T06:59:59", -300},
        {"Central Standard Time", "2024-11-03T07:00:00", -360},
        {"Mountain Standard Time", "2024-01-15T12:00:00", -420},
        {"Mountain Standard Time", "2024-07-15T12:00:00", -360},
        {"Mountain Standard Time", "2024-03-10T08:59:59", -420},
        {"Mountain Standard Time", "2024-03-10T09:00:00", -360},
        {"Mountain Standard Time", "2024-11-03T07:59:59", -360},
        {"Mountain Standard Time", "2024-11-03T08:00:00", -420},
        {"US Mountain Standard Time", "2024-01-15T12:00:00", -420},
        {"US Mountain Standard Time", "2024-07-15T12:00:00", -420},
        {"Pacific Standard Time", "2024-01-15T12:00:00", -480},
        {"Pacific Standard Time", "2024-07-15T12:00:00", -420},
        {"Pacific Standard Time", "2024-03-10T09:59:59", -480},
        {"Pacific Standard Time", "2024-03-10T10:00:00", -420},
        {"Pacific Standard Time", "2024-11-03T08:59:59", -420},
        {"Pacific Standard Time", "2024-11-03T09:00:00", -480},
        {"Alaskan Standard Time", "2024-01-15T12:00:00", -540},
        {"Alaskan Standard Time", "2024-07-15T12:00:00", -480},
        {"Alaskan Standard Time", "2024-03-10T10:59:59", -540},
        {"Alaskan Standard Time", "2024-03-10T11:00:00", -480},
        {"Alaskan Standard Time", "2024-11-03T09:59:59", -480},
        {"Alaskan Standard Time", "2024-11-03T10:00:00", -540},
        {"Aleutian Standard Time", "2024-01-15T12:00:00", -600},
        {"Aleutian Standard Time", "2024-07-15T12:00:00", -540},
        {"Aleutian Standard Time", "2024-03-10T11:59:59", -600},
        {"Aleutian Standard Time", "2024-03-10T12:00:00", -540},
        {"Aleutian Standard Time", "2024-11-03T10:59:59", -540},
        {"Aleutian Standard Time", "2024-11-03T11:00:00", -600},
        {"Hawaiian Standard Time", "2024-01-15T12:00:00", -600},
        {"Hawaiian Standard Time", "2024-07-15T12:00:00", -600},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pole::utcOffsetMinutes(c.id, utcInstant(c.utc)), c.offset) << c.id << " at " << c.utc;
    }
}

TEST(TimeZones, UnsupportedIdentifierIsRefused) {
    EXPECT_EQ(refusalOf<std::runtime_error>([] { pole::utcOffsetMinutes("Central European Standard Time", system_clock::now()); }),
              "Select a supported US time zone.");
    EXPECT_EQ(refusalOf<std::runtime_error>([] { pole::todayInTimeZone("eastern standard time"); }), "Select a supported US time zone.");
}

TEST(TimeZones, TodayUsesTheLocalDateAndFloors) {
    // 2024-03-01 03:00 UTC is still 2024-02-29 in New York.
    EXPECT_EQ(pole::todayInTimeZone("Eastern Standard Time", utcInstant("2024-03-01T03:00:00")), 19782);
    EXPECT_EQ(pole::todayInTimeZone("Eastern Standard Time", utcInstant("2024-03-01T05:00:00")), 19783);
    // Before 1970 the day number is negative and still the local date.
    EXPECT_EQ(pole::todayInTimeZone("Hawaiian Standard Time", utcInstant("1970-01-01T09:59:59")), -1);
    EXPECT_EQ(pole::todayInTimeZone("Hawaiian Standard Time", utcInstant("1970-01-01T10:00:00")), 0);
}

TEST(TimeZones, DefaultFollowsTheSystemZone) {
    struct Case {
        const char* system;
        const char* expected;
    };
    const Case cases[] = {
        {"America/Los_Angeles", "Pacific Standard Time"},
        {"America/Phoenix", "US Mountain Standard Time"},
        {"America/Detroit", "Eastern Standard Time"},
        {"America/Juneau", "Alaskan Standard Time"},
        {"Pacific/Honolulu", "Hawaiian Standard Time"},
        {"Europe/Berlin", "Eastern Standard Time"},
        {"", "Eastern Standard Time"},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::defaultTimeZoneFor(c.system), c.expected) << c.system;

    for (const auto& [zone, expected] : {std::pair{":America/Chicago", "Central Standard Time"},
                                         std::pair{"Europe/Paris", "Eastern Standard Time"}}) {
        norv::test::ScopedEnv tz("TZ", zone);
        EXPECT_EQ(pole::defaultTimeZone(), expected) << zone;
    }
}

}  // namespace
