/*
 * Pins how single NMEA fields decode into numbers, satellite ids, coordinates and UTC times. The
 * functions under test turn text into a value; refused text gives an empty optional, or an empty
 * string for satellite ids, rather than a substitute such as 0. Nearly all cases are rows of
 * tables, accepted and refused side by side, so a changed rule shows up as a changed row. The time
 * cases pass the current time in as an argument, which keeps them independent of the machine's
 * clock.
 */
#include "Devices/NmeaFields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using namespace pole::nmea;

constexpr std::int64_t leapDay = 1709200800;  // 2024-02-29T10:00:00Z
constexpr std::int64_t midnight = 1709251200;  // 2024-03-01T00:00:00Z

// A number has to fill its whole field: leading "+", surrounding spaces and trailing text all
// refuse it, while leading zeros are allowed.
TEST(NmeaFields, Numbers) {
    struct IntCase {
        const char* field;
        std::optional<std::int32_t> expected;
    };
    // Both int32 limits are probed from outside: 2147483648 and -2147483649 are refused, not
    // wrapped or clamped.
    const IntCase ints[] = {{"7", 7},     {"07", 7},    {"-3", -3},          {"0", 0},     {"2147483647", 2147483647},
                            {"+3", {}},   {" 3", {}},   {"3 ", {}},          {"", {}},     {"2147483648", {}},
                            {"1.0", {}},  {"1e2", {}},  {"-", {}},           {"0x1", {}},  {"-2147483649", {}}};
    for (const auto& c : ints) EXPECT_EQ(parseIntField(c.field), c.expected) << c.field;

    struct DoubleCase {
        const char* field;
        std::optional<double> expected;
    };
    // Exponents are allowed here ("1e3" is 1000) though the integer parser refuses "1e2". "inf"
    // and "nan" are refused and so is "1e999", which overflows a double, so callers need not
    // handle non-finite results from these texts.
    const DoubleCase doubles[] = {{"1.5", 1.5},  {"-0.25", -0.25}, {"0.92", 0.92}, {"99.99", 99.99}, {"1e3", 1000.0},
                                  {"7", 7.0},    {"", {}},         {"inf", {}},    {"nan", {}},      {"1e999", {}},
                                  {"1.5x", {}},  {"+1.5", {}},     {" 1", {}},     {"1,5", {}},      {"-", {}}};
    for (const auto& c : doubles) EXPECT_EQ(parseDoubleField(c.field), c.expected) << c.field;

    // Both limits belong to the range: 0 and 90 pass, 91 and -1 do not. Text that is no number
    // gives the same empty result as a number out of range.
    EXPECT_EQ(parseIntInRange("0", 0, 90), 0);
    EXPECT_EQ(parseIntInRange("90", 0, 90), 90);
    EXPECT_EQ(parseIntInRange("91", 0, 90), std::nullopt);
    EXPECT_EQ(parseIntInRange("-1", 0, 90), std::nullopt);
    EXPECT_EQ(parseDoubleInRange("360", 0, 360), 360.0);
    EXPECT_EQ(parseDoubleInRange("360.01", 0, 360), std::nullopt);
    EXPECT_EQ(parseDoubleInRange("-20000", -20000, 100000), -20000.0);
    EXPECT_EQ(parseDoubleInRange("x", 0, 1), std::nullopt);
}

// Leading zeros are dropped so that "07" and "7" give one id. The accepted values run from 1 to
// 999; zero, signs, letters and an empty field give "".
TEST(NmeaFields, SatelliteIds) {
    const std::pair<const char*, const char*> cases[] = {{"07", "7"}, {"1", "1"},    {"065", "65"}, {"999", "999"},
                                                         {"1000", ""}, {"0", ""},    {"00", ""},    {"-5", ""},
                                                         {"", ""},     {"7a", ""},   {"G07", ""}};
    for (const auto& [field, id] : cases) EXPECT_EQ(satelliteId(field), id) << field;
}

TEST(NmeaFields, Coordinates) {
    struct Case {
        const char* value;
        const char* hemisphere;
        bool latitude;
        std::optional<double> expected;
    };
    // Degrees are taken by position, two digits for a latitude and three for a longitude, and the
    // rest is minutes: "4807.038" is 48 + 7.038 / 60 = 48.1173. That is why "0113" is too short
    // for a longitude although it would do as a latitude. South and west negate the result. The
    // limits of 90 and 180 degrees are themselves valid, but not one step beyond.
    const Case cases[] = {
        {"4807.038", "N", true, 48.1173},
        {"4807.038", "S", true, -48.1173},
        {"01131.000", "E", false, 11.0 + 31.0 / 60},
        {"01131.000", "W", false, -(11.0 + 31.0 / 60)},
        {"4717.11437", "N", true, 47.0 + 17.11437 / 60},
        {"3723.2475", "N", true, 37.0 + 23.2475 / 60},
        {"4807", "N", true, 48.0 + 7.0 / 60},       // shortest latitude
        {"01131", "E", false, 11.0 + 31.0 / 60},    // shortest longitude
        {"0000.0000", "S", true, -0.0},
        {"9000.000", "N", true, 90.0},
        {"18000.000", "W", false, -180.0},
        {"4759.99999", "N", true, 47.0 + 59.99999 / 60},
        // Refused.
        {"4807.038", "E", true, {}},       // "E" is no latitude hemisphere
        {"01131.000", "N", false, {}},
        {"4807.038", "n", true, {}},
        {"4807.038", "", true, {}},
        {"4807.038", "NN", true, {}},
        {"4860.0", "N", true, {}},          // minutes 60
        {"9000.001", "N", true, {}},
        {"18000.0001", "E", false, {}},
        {"9100.000", "N", true, {}},
        {"480", "N", true, {}},
        {"0113", "E", false, {}},
        {"4.07038", "N", true, {}},         // a point among the degrees
        {"48.", "N", true, {}},
        {"48..0", "N", true, {}},
        {"4807.0.3", "N", true, {}},
        {"-4807.038", "N", true, {}},
        {"4807.038 ", "N", true, {}},
        {"48O7.038", "N", true, {}},
        {"", "N", true, {}},
    };
    for (const auto& c : cases) {
        const auto got = parseCoordinate(c.value, c.hemisphere, c.latitude);
        // Has to be an ASSERT: past this point both optionals are known to agree, so the
        // dereferences below cannot hit an empty one.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.value << " " << c.hemisphere;
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-12) << c.value << " " << c.hemisphere;
        }
    }
}

TEST(NmeaFields, UtcTimesWithinTheClockWindow) {
    struct Case {
        const char* time;
        const char* date;
        std::int64_t now;
        std::optional<std::int64_t> expected;
    };
    // The window reaches from 300 s before the clock to 60 s after it, both ends included.
    // Fractions are cut off before the comparison, so "095459.99" counts as 09:54:59, which is 301
    // s old. The row for 290223 sets the clock to 2023-03-01: a parser that rolled 29 February
    // over into March would match it exactly. Two-digit years turn at 80, with 80 read as 1980 and
    // 79 as 2079.
    const Case cases[] = {
        {"100000", "290224", leapDay, leapDay},
        {"100000.00", "290224", leapDay, leapDay},
        {"100000.999", "290224", leapDay, leapDay},  // fractions are dropped
        {"100000.487", "", leapDay, leapDay},
        {"095500", "290224", leapDay, leapDay - 300},  // 300 s old
        {"095459.99", "290224", leapDay, {}},          // 301 s old
        {"095500", "", leapDay, leapDay - 300},
        {"095459", "", leapDay, {}},
        {"100100", "290224", leapDay, leapDay + 60},  // a minute ahead
        {"100101", "290224", leapDay, {}},
        {"100101", "", leapDay, {}},
        {"100000", "280224", leapDay, {}},  // yesterday's date
        // Midnight: a time without a date lies on the day within 12 hours.
        {"235959", "", midnight + 30, midnight - 1},
        {"000010", "", midnight - 5, midnight + 10},
        {"235959", "290224", midnight + 30, midnight - 1},
        {"235959", "010324", midnight + 30, {}},
        // Dates: leap days, two-digit years.
        {"100000", "300224", leapDay, {}},
        {"100000", "290223", leapDay - 365 * 86400, {}},
        {"000000", "010180", 315532800, 315532800},    // 1980
        {"000000", "010179", 3439756800, 3439756800},  // 2079
        {"100000", "2902240", leapDay, {}},
        {"100000", "29022", leapDay, {}},
        {"100000", "291324", leapDay, {}},
        {"100000", "00022-", leapDay, {}},
        // Malformed times.
        {"10000", "", leapDay, {}},
        {"240000", "", leapDay, {}},
        {"106000", "", leapDay, {}},
        {"100060", "", leapDay, {}},
        {"100059.9999", "", leapDay + 59, leapDay + 59},
        {"1000-1", "", leapDay, {}},
        {"10:00:00", "", leapDay, {}},
        {"1.0000", "", leapDay, {}},
        {"", "", leapDay, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseUtcTime(c.time, c.date, c.now), c.expected) << c.time << " " << c.date << " at " << c.now;
}

}  // namespace
