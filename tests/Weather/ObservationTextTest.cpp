/*
 * Checks how an observation's wind word, condition and daylight are worked out and how they are
 * joined with speed and temperature into the record's weather text. Two helpers build the input,
 * one turning a UTC date into ticks and one filling an Observation. The daylight tests write their
 * cases to Python scripts through a shell and read the answers back in the same order, so they
 * need python3 and the source tree at run time. The other tests are tables of literals, in which
 * the order of precedence between sources shows only when neighbouring rows are compared.
 */
#include "Configuration/WeatherText.h"
#include "TestSupport.h"
#include "Weather/ObservationText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace pole::weather;
using std::optional;

// Turns a UTC date and time into ticks by counting days since 1970. For example, 2 January 1970 at
// 01:00 is 1 * 86400 + 3600 = 90000 seconds, then multiplied by ticksPerSecond. The LL suffix
// makes the product 64 bits wide; as an int it would overflow for present-day dates.
std::int64_t ticksAt(int y, unsigned m, unsigned d, int hour, int minute = 0) {
    using namespace std::chrono;
    // std::chrono::day is spelled out because the variable `day` already hides that name inside
    // its own initializer.
    const sys_days day{year(y) / month(m) / std::chrono::day(d)};
    return (day.time_since_epoch().count() * 86400LL + hour * 3600 + minute * 60) * ticksPerSecond;
}

// Fills only the three fields that wind and text composition need here; the rest of the
// Observation keeps its defaults.
Observation observed(optional<double> mph, optional<double> degreesF, std::string windText) {
    Observation o;
    o.windMph = mph;
    o.temperatureF = degreesF;
    o.windText = std::move(windText);
    return o;
}

TEST(ObservationText, WindWords) {
    struct Case {
        optional<double> mph;
        optional<double> direction;
        const char* raw;
        const char* word;
    };
    // The compass has sixteen points of 22.5 degrees, each reaching 11.25 to either side: 11.24 is
    // still N, 11.25 is NNE, and 348.75 is N again. Directions outside 0 to 360 give no word. A
    // speed of zero decides first, then a variable-wind group in the raw report, then the
    // direction; an unknown speed does not count as calm.
    const Case cases[] = {
        {5.0, 11.24, "", "N"},
        {5.0, 11.25, "", "NNE"},
        {5.0, 200.0, "", "SSW"},
        {5.0, 348.75, "", "N"},
        {5.0, 360.0, "", "N"},
        {5.0, 0.0, "", "N"},
        {5.0, -1.0, "", ""},
        {5.0, 360.5, "", ""},
        {5.0, std::nullopt, "", ""},
        {0.0, 270.0, "KMSP VRB05KT", "CALM"},  // calm before variable
        {5.0, 270.0, "KMSP 171853Z VRB05KT 10SM", "VRB"},
        {5.0, std::nullopt, "VRB05G15MPS", "VRB"},
        {5.0, 90.0, "XVRB05KT", "E"},  // no word boundary before
        {5.0, 90.0, "VRB05KTX", "E"},  // nor after
        {5.0, 90.0, "VRBKT", "E"},
        {5.0, 90.0, "VRB05G KT", "E"},
        {std::nullopt, 90.0, "", "E"},
    };
    for (const Case& c : cases) {
        Observation o = observed(c.mph, std::nullopt, "");
        // Description, present weather and clouds are left empty, so nothing but the wind
        // arguments can influence the word.
        observationPhrase(o, c.direction, c.raw, "", {}, {});
        EXPECT_EQ(o.windText, c.word) << c.raw << " " << c.direction.value_or(-999);
    }
}

TEST(ObservationText, PresentWeatherTable) {
    struct Case {
        // The three strings of an entry are the phenomenon, its modifier and its intensity, in
        // that order.
        std::vector<PresentWeather> present;
        const char* description;
        std::vector<std::string> clouds;
        bool night;
        const char* condition;
    };
    // Intensity survives for plain rain or snow but is dropped for freezing rain and
    // thunderstorms, and a thunderstorm outranks the rain reported with it. Among cloud layers the
    // thickest counts: FEW with OVC is Overcast, and SCT with CLR is Cloudy. Daylight matters only
    // for a clear sky: "Clear", "Fair" and the codes SKC and CLR become Sunny by day and Clear by
    // night, while a description that already says "Sunny" stays so at night.
    const Case cases[] = {
        {{{"rain", "", "light"}}, "", {}, false, "Light Rain"},
        {{{"rain", "freezing", "heavy"}}, "", {}, false, "Freezing Rain"},
        {{{"drizzle", "freezing", ""}}, "", {}, false, "Freezing Rain"},
        {{{"fog_mist", "", ""}}, "", {}, false, "Mist"},
        {{{"snow", "", ""}, {"rain", "", ""}}, "", {}, false, "Wintry Mix"},
        {{{"snow", "blowing", ""}}, "", {}, false, "Blowing Snow"},
        {{{"snow", "drifting", "heavy"}}, "", {}, false, "Heavy Snow"},  // other modifiers dropped
        {{{"thunderstorms", "", ""}, {"rain", "", "heavy"}}, "", {}, false, "Thunderstorm"},
        {{{"ice_pellets", "", ""}}, "", {}, false, "Sleet"},
        {{{"ice_crystals", "", ""}}, "", {}, false, "Snow"},
        {{{"hail", "", ""}}, "", {}, false, "Hail"},
        {{{"smoke", "", ""}}, "", {}, false, "Smoke"},
        {{{"blowing_dust", "", ""}}, "", {}, false, "Dust"},
        {{{"haze", "", ""}}, "", {}, false, "Haze"},
        {{}, "  Light   RAIN and Fog ", {}, false, "Light Rain"},
        {{}, "Clear", {}, false, "Sunny"},
        {{}, "Clear", {}, true, "Clear"},
        {{}, "Fair", {}, false, "Sunny"},
        {{}, "Fair", {}, true, "Clear"},
        {{}, "Mostly Clear", {}, false, ""},
        {{}, "Mostly Clear", {"SCT"}, false, "Cloudy"},
        {{}, "Partly Cloudy", {"FEW", "OVC"}, false, "Overcast"},
        {{}, "", {"SKC"}, true, "Clear"},
        {{}, "", {"CLR"}, false, "Sunny"},
        {{}, "", {"SCT", "CLR"}, false, "Cloudy"},
        {{}, "Rain", {"OVC"}, false, "Rain"},  // only an empty or cloudy phrase looks at the sky
        {{}, "Drizzle", {}, false, "Drizzle"},
        {{}, "Sunny", {}, true, "Sunny"},
        {{}, "Windy", {}, false, ""},
    };
    // Noon and midnight, local solar time, at a station on the Greenwich
    // meridian in June.
    const Point station{51.48, 0.0};
    for (const Case& c : cases) {
        Observation o;
        // Whether it is day is judged at the station, so its position has to be set along with the
        // time.
        o.station = station;
        o.observedAt = ticksAt(2026, 6, 21, c.night ? 0 : 12);
        observationPhrase(o, std::nullopt, "", c.description, c.present, c.clouds);
        EXPECT_EQ(o.condition, c.condition) << c.description << " / " << c.present.size();
        // The description is kept exactly as received, with its spaces and capitals; only the
        // condition is normalised.
        EXPECT_EQ(o.description, c.description);
    }
}

// The daylight rule against the solar position of the NOAA algorithm
// (tests/Weather/solar_position.py, written apart from the program), near
// the horizon too: only cases within 0.02 degrees of sunrise's elevation
// are left out.
TEST(ObservationText, DaylightAgreesWithAnIndependentSolarPosition) {
    struct Case {
        const char* place;
        Point point;
        int y;
        unsigned m, d;
        int hour, minute;
        optional<bool> known;  // a fact, where one is well known
    };
    // Hours are UTC, and four minutes of time go with each degree of longitude. Minneapolis at
    // 93.27 west is about 6 h 13 min behind, so 18:00 is roughly 11:47 by the sun. For the same
    // reason the date can be a day ahead of the local one: 04:00 on 1 April is still the evening
    // of 31 March in Anchorage.
    const Case cases[] = {
        {"Minneapolis noon", {44.98, -93.27}, 2026, 6, 21, 18, 0, true},
        {"Minneapolis midnight", {44.98, -93.27}, 2026, 6, 21, 6, 0, false},
        {"Minneapolis winter dusk", {44.98, -93.27}, 2026, 12, 21, 23, 30, false},
        {"Minneapolis winter afternoon", {44.98, -93.27}, 2026, 12, 21, 20, 0, true},
        {"Tromsø midnight sun", {69.65, 18.96}, 2026, 6, 21, 23, 0, true},
        {"Tromsø polar night noon", {69.65, 18.96}, 2026, 12, 21, 11, 0, false},
        {"Honolulu morning", {21.31, -157.86}, 2026, 3, 20, 18, 0, true},
        {"Honolulu night", {21.31, -157.86}, 2026, 3, 20, 8, 0, false},
        {"Anchorage spring evening", {61.22, -149.90}, 2027, 4, 1, 4, 0, {}},
        {"Miami sunrise hour", {25.76, -80.19}, 2026, 9, 1, 10, 30, {}},
        {"Sydney evening", {-33.87, 151.21}, 2026, 1, 15, 8, 30, {}},
        {"Phoenix leap day", {33.45, -112.07}, 2028, 2, 29, 14, 0, {}},
        {"Phoenix leap day evening", {33.45, -112.07}, 2028, 2, 29, 2, 0, {}},
        {"Quito dawn", {-0.18, -78.47}, 2026, 7, 4, 11, 0, {}},
        {"Minneapolis November dawn", {44.98, -93.27}, 2026, 11, 3, 12, 40, {}},
        {"Minneapolis November dusk", {44.98, -93.27}, 2026, 11, 3, 23, 5, {}},
        {"Miami February dawn", {25.76, -80.19}, 2026, 2, 11, 11, 55, {}},
        {"Tromsø last sun", {69.65, 18.96}, 2026, 11, 26, 10, 50, {}},
        {"Tromsø noon after it", {69.65, 18.96}, 2026, 11, 30, 10, 50, {}},
        {"Utqiagvik noon", {71.29, -156.79}, 2026, 11, 17, 22, 30, {}},
        {"Utqiagvik noon a week on", {71.29, -156.79}, 2026, 11, 24, 22, 30, {}},
        {"Utqiagvik midnight sun ends", {71.29, -156.79}, 2026, 8, 2, 10, 30, {}},
        {"Longyearbyen polar day ends", {78.22, 15.65}, 2026, 8, 24, 23, 0, {}},
    };
    // One line per case with latitude, longitude and Unix seconds. The stream's default six
    // significant digits are enough for coordinates with two decimals; finer ones could be rounded
    // here and no longer match c.point.
    std::ostringstream input;
    for (const Case& c : cases)
        input << c.point.latitude << ' ' << c.point.longitude << ' ' << ticksAt(c.y, c.m, c.d, c.hour, c.minute) / ticksPerSecond << '\n';
    // The input is printf's format string inside single quotes, so it must contain no percent sign
    // and no quote. It must not begin with a minus either, which a shell's printf takes for an
    // option; a place in the southern hemisphere therefore cannot be the first row.
    const norv::test::CommandResult oracle = norv::test::runCommand(
        "printf '" + input.str() + "' | python3 " +
        norv::test::shellQuote((norv::test::sourceDir() / "tests/Weather/solar_position.py").string()));
    ASSERT_EQ(oracle.exitCode, 0) << oracle.output;
    std::istringstream elevations(oracle.output);
    // Counts the rows really compared, so that the skip below cannot quietly leave the test with
    // nothing to check.
    int compared = 0;
    for (const Case& c : cases) {
        double elevation = 0.0;
        // One number is read per case, which keeps answers and cases in step. After a failed read
        // the later ones would fail as well, so the test stops here.
        ASSERT_TRUE(elevations >> elevation) << c.place;
        const bool daylight = isDaylight(c.point, ticksAt(c.y, c.m, c.d, c.hour, c.minute));
        // Checked before the skip and without the script's answer, so a known fact is tested
        // however close to the horizon it lies.
        if (c.known) {
            EXPECT_EQ(daylight, *c.known) << c.place;
        }
        // The elevations may differ by up to 0.01 degrees below. With a band of 0.02 left out, a
        // difference of that size cannot put the two on opposite sides of sunriseElevation.
        if (std::abs(elevation - sunriseElevation) < 0.02) continue;
        ++compared;
        EXPECT_EQ(daylight, elevation > sunriseElevation) << c.place << " at elevation " << elevation;
        EXPECT_NEAR(solarElevation(c.point, ticksAt(c.y, c.m, c.d, c.hour, c.minute)), elevation, 0.01) << c.place;
    }
    EXPECT_GE(compared, 10) << "too few cases away from the horizon";
}

// Sunrise and sunset from the almanac algorithm (tests/Weather/sun_times.py:
// other equations than the program's, good to a minute or two away from the
// poles): the sun is down a few minutes before sunrise and after sunset, up
// a few minutes after sunrise and before sunset. London's 21 June 2026 is
// also a published fact: sunrise 04:43, sunset 21:21 (BST).
TEST(ObservationText, DaylightBeginsAtSunriseAndEndsAtSunset) {
    struct Case {
        const char* place;
        Point point;
        int y;
        unsigned m, d;
    };
    // Every place needs both a sunrise and a sunset on its date, so there is none with polar day
    // or polar night.
    const Case cases[] = {
        {"Minneapolis", {44.98, -93.27}, 2026, 11, 3},   {"Minneapolis", {44.98, -93.27}, 2026, 2, 11},
        {"Miami", {25.76, -80.19}, 2026, 2, 11},         {"Miami", {25.76, -80.19}, 2026, 11, 3},
        {"Sydney", {-33.87, 151.21}, 2026, 11, 3},       {"Quito", {-0.18, -78.47}, 2026, 2, 11},
        {"Honolulu", {21.31, -157.86}, 2026, 7, 26},     {"London", {51.5, -0.13}, 2026, 6, 21},
        {"Anchorage", {61.22, -149.90}, 2026, 3, 20},    {"Phoenix", {33.45, -112.07}, 2028, 2, 29},
        {"Juneau", {58.30, -134.42}, 2026, 12, 21},      {"Cape Town", {-33.92, 18.42}, 2026, 5, 14},
    };
    std::ostringstream input;
    for (const Case& c : cases)
        input << c.point.latitude << ' ' << c.point.longitude << ' ' << c.y << ' ' << c.m << ' ' << c.d << '\n';
    // The script gets latitude, longitude, year, month and day per line and answers with two
    // numbers, sunrise and sunset in Unix seconds.
    const norv::test::CommandResult oracle = norv::test::runCommand(
        "printf '" + input.str() + "' | python3 " +
        norv::test::shellQuote((norv::test::sourceDir() / "tests/Weather/sun_times.py").string()));
    ASSERT_EQ(oracle.exitCode, 0) << oracle.output;
    std::istringstream times(oracle.output);
    for (const Case& c : cases) {
        std::int64_t sunrise = 0, sunset = 0;
        ASSERT_TRUE(times >> sunrise >> sunset) << c.place;
        // The sun climbs more slowly far from the equator.
        const std::int64_t margin = (std::abs(c.point.latitude) > 55 ? 6 : 3) * 60 * ticksPerSecond;
        // The margin is already in ticks, so the script's seconds are converted before the two are
        // combined. It is six minutes for Anchorage and Juneau and three for the other places.
        const std::int64_t rise = sunrise * ticksPerSecond, set = sunset * ticksPerSecond;
        // Four probes bracket the two changes. With a sunrise of 03:43 UTC in London, 03:40 must
        // be dark and 03:46 light; a sign error or swapped times would fail at least one of them.
        EXPECT_FALSE(isDaylight(c.point, rise - margin)) << c.place << " before sunrise " << sunrise;
        EXPECT_TRUE(isDaylight(c.point, rise + margin)) << c.place << " after sunrise " << sunrise;
        EXPECT_TRUE(isDaylight(c.point, set - margin)) << c.place << " before sunset " << sunset;
        EXPECT_FALSE(isDaylight(c.point, set + margin)) << c.place << " after sunset " << sunset;
        // Compared as a string_view because == on two const char* compares addresses, not text.
        if (std::string_view(c.place) == "London") {
            // This checks the script itself against the published times, within a minute. British
            // summer time is an hour ahead of UTC, so 04:43 is written as 3, 43.
            EXPECT_NEAR(static_cast<double>(sunrise), static_cast<double>(ticksAt(2026, 6, 21, 3, 43) / ticksPerSecond), 60);
            EXPECT_NEAR(static_cast<double>(sunset), static_cast<double>(ticksAt(2026, 6, 21, 20, 21) / ticksPerSecond), 60);
        }
    }
}

TEST(ObservationText, ComposedTextsRoundAsWritten) {
    struct Case {
        const char* source;
        optional<double> mph;
        optional<double> degreesF;
        const char* wind;
        const char* text;
    };
    // Speeds from 0.5 up are written as whole numbers, 10.4 as 10 and 2.5 as 3, while 0.14 and
    // 0.45 keep one decimal. Temperatures round halves away from zero too, -3.5 to -4, and -0.4
    // gives 0 without a minus sign. A wind word follows the speed after a hyphen, or stands alone
    // when the speed is unknown. An empty source stays empty whatever was observed.
    const Case cases[] = {
        {"Cloudy", 10.4, 44.6, "NW", "Cloudy 10mph-NW 45F"},
        {"Cloudy", 0.07, 44.6, "NW", "Cloudy 0.01mph-NW 45F"},
        {"Cloudy", 0.14, 44.6, "NW", "Cloudy 0.1mph-NW 45F"},
        {"Cloudy", 0.45, 44.6, "NW", "Cloudy 0.5mph-NW 45F"},
        {"Cloudy", 0.1, 44.6, "", "Cloudy 0.1mph 45F"},
        {"Cloudy", 0.5, 44.6, "", "Cloudy 1mph 45F"},  // halves away from zero
        {"Cloudy", 2.5, 44.6, "", "Cloudy 3mph 45F"},
        {"Cloudy", 0.0, 44.6, "CALM", "Cloudy 0mph-CALM 45F"},
        {"Snow", std::nullopt, -3.5, "", "Snow -4F"},
        {"Snow", std::nullopt, -0.4, "", "Snow 0F"},
        {"Fog", std::nullopt, std::nullopt, "VRB", "Fog VRB"},
        {"Rain 5mph-N 50F", 6.2, 51.4, "SSW", "Rain 6mph-SSW 51F"},  // the old wind and temperature go
        {"12mph-NW", 6.2, 51.4, "SSW", "12mph-NW 6mph-SSW 51F"},
        {"", 6.2, 51.4, "SSW", ""},
    };
    for (const Case& c : cases) {
        const Observation o = observed(c.mph, c.degreesF, c.wind);
        EXPECT_EQ(composeText(c.source, &o), c.text) << c.source << " " << c.mph.value_or(-1);
    }
    // Without an observation the old wind and temperature are still removed, and nothing takes
    // their place.
    EXPECT_EQ(composeText("Rain 5mph-N 50F", nullptr), "Rain");
}

TEST(WeatherText, ConditionsDifferAndTheAdvisory) {
    struct Case {
        const char* record;
        const char* observed;
        bool differ;
    };
    // Wind and temperature in the record are ignored. Words for the state of the sky count as
    // agreeing with one another, as do "Rainy" with "Rain" and "Foggy" with "Fog", but "Rain" and
    // "Light Rain" differ. If either side is empty there is nothing to compare, and the answer is
    // false.
    const Case cases[] = {
        {"Partly Cloudy 5mph-N 60F", "Overcast", false},
        {"Rainy", "Rain", false},
        {"Rainy 5mph-N 50F", "Rain", false},
        {"Foggy", "Fog", false},
        {"Mostly Cloudy", "Sunny", false},
        {"Sunny", "Rain", true},
        {"Sunny", "Clear", false},
        {"", "Rain", false},
        {"Sunny", "", false},
        {"Rain", "Light Rain", true},
        {"rain", "Rain", true},  // case-sensitive
        {"Windy", "Sunny", true},
    };
    for (const Case& c : cases) EXPECT_EQ(conditionsDiffer(c.record, c.observed), c.differ) << c.record << "|" << c.observed;
    // The advisory quotes the condition alone: the wind and temperature of the record are cut off
    // first.
    EXPECT_EQ(advisoryText("Sunny 5mph-N 60F"),
              "Online weather services indicate review of current weather selection (Sunny) maybe warranted.");
}

TEST(WeatherText, ReplaceConditionKeepsWindAndTemperature) {
    // The whole condition is replaced, here both words of "Light Rain", and what follows from the
    // wind onwards is kept. A lone CALM counts as wind as well, so it survives in the last case.
    EXPECT_EQ(replaceCondition("Light Rain 7mph-SSW 52F", "Rain"), "Rain 7mph-SSW 52F");
    EXPECT_EQ(replaceCondition("Sunny", "Clear"), "Clear");
    EXPECT_EQ(replaceCondition("Fog CALM", "Fog"), "Fog CALM");
}

}  // namespace
