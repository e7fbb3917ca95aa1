/*
 * Checks, mostly by tables of literal rows, how weather-service data becomes values the program
 * accepts: converted units, timestamps, the nearest stations, whether an observation is usable,
 * and the wait a Retry-After header asks for. A row's input is streamed into the failure message,
 * so a failing row can be found in its table. Points are placed due north of `here` by dividing
 * miles by milesPerDegree, which lets the expected distance be read off the row. Times are Unix
 * seconds multiplied by ticksPerSecond, except in the Retry-After test, which works in plain
 * seconds.
 */
#include "WeatherPlaces.h"
#include "Weather/Nws.h"
#include "Weather/ObservationParsing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace pole::weather;
using std::optional;

using norv::test::here;
using norv::test::milesPerDegree;

TEST(ObservationParsing, UnitsAreConvertedAndRangesChecked) {
    struct Case {
        double value;
        const char* unit;
        QuantityKind kind;
        // Empty means refused: an unknown unit, a unit of another kind, a value out of range, or
        // NaN.
        optional<double> expected;
    };
    const Case cases[] = {
        {20, "wmoUnit:degC", QuantityKind::Temperature, 68.0},
        {20, "any:thing:degC", QuantityKind::Temperature, std::nullopt},  // only up to the first colon goes
        {20, "degC", QuantityKind::Temperature, 68.0},
        {293.15, "wmoUnit:K", QuantityKind::Temperature, 68.0},
        {-40, "wmoUnit:degF", QuantityKind::Temperature, -40.0},
        {100, "wmoUnit:degC", QuantityKind::Temperature, std::nullopt},  // 212 °F
        {-128, "wmoUnit:degC", QuantityKind::Temperature, -198.4},
        {-130, "wmoUnit:degC", QuantityKind::Temperature, std::nullopt},
        {20, "wmoUnit:DegC", QuantityKind::Temperature, std::nullopt},
        {10, "wmoUnit:km_h-1", QuantityKind::Speed, 6.21371192237},
        {10, "wmoUnit:m_s-1", QuantityKind::Speed, 22.3693629205},
        {200, "wmoUnit:m_s-1", QuantityKind::Speed, std::nullopt},
        {10, "wmoUnit:kt", QuantityKind::Speed, 11.5077944802},
        {10, "mph", QuantityKind::Speed, 10.0},
        {10, "mi_h-1", QuantityKind::Speed, 10.0},
        {-1, "mph", QuantityKind::Speed, std::nullopt},
        {10, "wmoUnit:degC", QuantityKind::Speed, std::nullopt},
        {360, "wmoUnit:degree_(angle)", QuantityKind::Direction, 360.0},
        {361, "wmoUnit:degree_(angle)", QuantityKind::Direction, std::nullopt},
        {90, "wmoUnit:km_h-1", QuantityKind::Direction, std::nullopt},
        {NAN, "wmoUnit:degC", QuantityKind::Temperature, std::nullopt},
    };
    for (const Case& c : cases) {
        const optional<double> got = convertUnit(c.value, c.unit, c.kind);
        // An assertion that stops the test, because the next check reads *c.expected, which must
        // not happen when it is empty.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.value << " " << c.unit;
        if (got) {
            // Conversions run in binary floating point and the expected values are cut to about
            // ten decimals, hence a tolerance instead of equality.
            EXPECT_NEAR(*got, *c.expected, 1e-9) << c.value << " " << c.unit;
        }
    }

    // Only "a" has the full shape, a number together with a unit code. The others have a null
    // value, a string in place of a number, a bare number in place of an object, and no unit code.
    const pole::json::Value properties = pole::json::Value::parse(
        R"({"a":{"value":20,"unitCode":"wmoUnit:degC"},"b":{"value":null,"unitCode":"wmoUnit:degC"},)"
        R"("c":{"value":"20","unitCode":"wmoUnit:degC"},"d":20,"e":{"value":20}})");
    EXPECT_EQ(quantityValue(properties, "a", QuantityKind::Temperature), 68.0);
    // "missing" is no key of the object at all; it has to give the same empty result as a
    // malformed entry, not an exception.
    for (const char* name : {"b", "c", "d", "e", "missing"})
        EXPECT_FALSE(quantityValue(properties, name, QuantityKind::Temperature)) << name;
}

TEST(ObservationParsing, UtcTimestamps) {
    const std::int64_t expected = 1781805600LL * ticksPerSecond;  // 2026-06-18 18:00:00 UTC
    struct Case {
        const char* text;
        optional<std::int64_t> ticks;
    };
    // An offset other than zero is refused, not converted: 13:00:00-05:00 is the same instant as
    // `expected` and still gives nothing. Dates are checked against the calendar, so 29 February
    // passes in 2028 and fails in 2027.
    const Case cases[] = {
        {"2026-06-18T18:00:00Z", expected},
        {"2026-06-18T18:00:00+00:00", expected},
        {"2026-06-18 18:00:00Z", expected},  // separators are not examined
        {"2026-06-18T18:00:00.5Z", std::nullopt},
        {"2026-06-18T13:00:00-05:00", std::nullopt},
        {"2026-02-30T18:00:00Z", std::nullopt},
        {"2028-02-29T00:00:00Z", 1835395200LL * ticksPerSecond},
        {"2027-02-29T00:00:00Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-06-18T18:00:0Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseUtcTimestamp(c.text), c.ticks) << c.text;
    // Letters where the year's digits belong raise an exception instead of giving an empty
    // optional, so a caller has to be ready for both outcomes.
    EXPECT_THROW(parseUtcTimestamp("YYYY-06-18T18:00:00Z"), std::invalid_argument);
}

TEST(ObservationParsing, NearestStationsWithinRange) {
    const auto north = [&](const char* id, double miles) {
        return Station{id, here.latitude + miles / milesPerDegree, here.longitude};
    };
    // The stations one mile away have malformed identifiers and would come first if those were let
    // through. KNAN and KPOLE have a latitude that is no number or lies beyond the pole.
    const std::vector<Station> stations = {
        north("KFAR", 59.0),         north("KNEAR", 5.0),         north("KSAME1", 20.0), north("KSAME2", 20.0),
        north("KEDGE", 60.0),        north("KOUT", 60.01),        north("k-bad", 1.0),   north("X", 1.0),
        north("ABCDEFGHIJKLM", 1.0), Station{"KNAN", NAN, -93.0}, Station{"KPOLE", 91.0, -93.0},
    };
    // The result holds indexes into the input, nearest first, and the two stations at 20 miles
    // keep their input order.
    EXPECT_EQ(nearestStations(stations, here), (std::vector<std::size_t>{1, 2, 3}));
    // Without the nearer stations, those at 59 and 60 miles are returned. So the list above ended
    // at three because of a limit on the count, not because of the range, and the 60-mile limit
    // itself is inclusive.
    const std::vector<Station> far = {north("KFAR", 59.0), north("KEDGE", 60.0), north("KOUT", 60.01)};
    EXPECT_EQ(nearestStations(far, here), (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(nearestStations({}, here).empty());
}

TEST(ObservationParsing, UsableObservations) {
    const std::int64_t now = 1781805600LL * ticksPerSecond;
    // The base observation is ten minutes old, lies at `here` and carries only a temperature. Each
    // row changes at most one aspect of it or of the place asked about, so a failure points to a
    // single rule.
    Observation base;
    base.location = here;
    base.observedAt = now - 600 * ticksPerSecond;
    base.temperatureF = 50.0;
    struct Case {
        const char* name;
        std::function<void(Observation&)> change;
        Point at;
        bool usable;
    };
    // Both time limits are inclusive, 7200 s back and 300 s ahead, but ten miles is already too
    // far. One of temperature, condition or wind word is enough for an observation to say
    // something.
    const Case cases[] = {
        {"fresh", [](Observation&) {}, here, true},
        {"7200 s old", [&](Observation& o) { o.observedAt = now - 7200 * ticksPerSecond; }, here, true},
        {"7201 s old", [&](Observation& o) { o.observedAt = now - 7201 * ticksPerSecond; }, here, false},
        {"300 s ahead", [&](Observation& o) { o.observedAt = now + 300 * ticksPerSecond; }, here, true},
        {"301 s ahead", [&](Observation& o) { o.observedAt = now + 301 * ticksPerSecond; }, here, false},
        {"says nothing", [](Observation& o) { o.temperatureF.reset(); }, here, false},
        {"only a condition", [](Observation& o) { o.temperatureF.reset(), o.condition = "Rain"; }, here, true},
        {"only a wind word", [](Observation& o) { o.temperatureF.reset(), o.windText = "N"; }, here, true},
        {"9.9 miles away", [](Observation&) {}, {here.latitude + 9.9 / milesPerDegree, here.longitude}, true},
        {"10 miles away", [](Observation&) {}, {here.latitude + 10.0 / milesPerDegree, here.longitude}, false},
        {"invalid point", [](Observation&) {}, {95.0, 0.0}, false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, so that one row's change does not leak into the next.
        Observation o = base;
        c.change(o);
        EXPECT_EQ(o.isUsable(c.at, now), c.usable) << c.name;
    }
}

TEST(ObservationParsing, RetryAfter) {
    const std::int64_t now = 1781805600;  // Thu, 18 Jun 2026 18:00:00 GMT
    struct Case {
        const char* value;  // null: no header
        std::int64_t seconds;
    };
    // A count of 120 is taken as it is, but a date has a floor: 18:01:40 is 100 seconds after
    // `now` and yields 300, while 18:16:40 yields 1000. Zero, a past date, an impossible date or
    // unreadable text also gives 300.
    const Case cases[] = {
        {"120", 120},
        {"0", 300},
        {"-5", 300},
        {"12abc", 300},
        {"", 300},
        {"Thu, 18 Jun 2026 18:16:40 GMT", 1000},
        {"Thu, 18 Jun 2026 18:01:40 GMT", 300},
        {"Thu, 18 Jun 2026 17:00:00 GMT", 300},
        {"Thu, 31 Jun 2026 18:16:40 GMT", 300},
        {"tomorrow", 300},
        {nullptr, 300},
        // The longest wait is a 32-bit count of seconds.
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"999999999999", 2147483647},
        {"99999999999999999999999", 2147483647},
        {"Fri, 31 Dec 9999 23:59:59 GMT", 2147483647},
        // A negative count, however long, asks for no wait of its own.
        {"-99999999999999999999999", 300},
        {"-2147483648", 300},
        {"-0", 300},
        {"99999999999999999999999x", 300},
        {"--5", 300},
        {"-", 300},
    };
    for (const Case& c : cases) {
        // An unrelated header stands first, so the value has to be found by name, here written in
        // lower case.
        pole::platform::HttpsHeaders headers{{"Content-Type", "application/geo+json"}};
        if (c.value) headers.emplace_back("retry-after", c.value);
        EXPECT_EQ(retryDelaySeconds(headers, now), c.seconds) << (c.value ? c.value : "none");
    }
}

}  // namespace
