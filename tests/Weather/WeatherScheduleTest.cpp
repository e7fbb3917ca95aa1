/*
 * Checks when weather is fetched, when its advisory shows, where it is observed and what text a
 * handheld record gets. Times are passed in as ticks, so the tests neither wait nor read a clock.
 * A fetch is a cycle: fetchDue says whether one may begin, beginFetch hands out a ticket, and
 * finishFetch takes it back with the outcome, which decides when the next is due.
 */
#include "GpsReadings.h"
#include "WeatherPlaces.h"
#include "Weather/WeatherSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using namespace pole::weather;
using norv::test::gpsAt;
using norv::test::here;
using norv::test::north;

constexpr std::int64_t second = ticksPerSecond;
constexpr std::int64_t start = 1781805600LL * second;

// No fetch is under way: one would be due at once, however late.
bool fetchEnded(const WeatherSchedule& schedule) {
    return schedule.fetchDue(here, std::numeric_limits<std::int64_t>::max());
}

TEST(WeatherSchedule, DueRules) {
    struct Case {
        const char* name;
        bool result;                 // the first fetch's outcome
        std::int64_t retryDelay;     // seconds, for a failure
        Point next;
        std::int64_t later;          // seconds after the first fetch ended
        bool due;
    };
    // The rows sit on both sides of each limit. After a success, a fetch is due 3600 s later, or
    // at once from 10 miles away. After a failure the wait is the larger of 300 s and retryDelay,
    // so 60 still waits 300 while 900 waits 900, and moving 50 miles does not cut it short.
    const Case cases[] = {
        {"success, 9 miles, before the hour", true, 0, north(9), 3599, false},
        {"success, 9 miles, at the hour", true, 0, north(9), 3600, true},
        {"success, 10 miles, at once", true, 0, north(10), 0, true},
        {"success, same place", true, 0, here, 10, false},
        {"failure, before 300 s", false, 300, here, 299, false},
        {"failure, 300 s", false, 300, here, 300, true},
        {"rate limit 900, 50 miles, 899 s", false, 900, north(50), 899, false},
        {"rate limit 900, 50 miles, 900 s", false, 900, north(50), 900, true},
        {"rate limit 60 waits 300", false, 60, north(50), 299, false},
        {"rate limit 60 waits 300, then due", false, 60, north(50), 300, true},
    };
    for (const Case& c : cases) {
        WeatherSchedule schedule;
        ASSERT_TRUE(schedule.fetchDue(here, start)) << "the first fetch begins at once";
        const FetchTicket ticket = schedule.beginFetch(here);
        EXPECT_FALSE(schedule.fetchDue(north(50), start)) << "one fetch at a time";
        // The second argument says whether the weather is still switched on; true lets the outcome
        // count. The fetch ends at start too, so c.later is counted from there.
        ASSERT_TRUE(schedule.finishFetch(ticket, true, c.result, c.retryDelay, start));
        EXPECT_EQ(schedule.fetchDue(c.next, start + c.later * second), c.due) << c.name;
    }
    WeatherSchedule schedule;
    EXPECT_FALSE(schedule.fetchDue({91.0, 0.0}, start)) << "no fetch for an invalid point";
}

TEST(WeatherSchedule, TheLongestDelaysWaitAs32BitSeconds) {
    // The largest signed 32-bit value, taken as seconds. The delays run from just below it to far
    // above; the biggest would overflow 64 bits if it were added to start uncapped.
    constexpr std::int64_t longest = 2147483647;
    for (const std::int64_t retryDelay : std::initializer_list<std::int64_t>{longest - 1, longest, longest + 1, 999999999999,
                                          std::numeric_limits<std::int64_t>::max()}) {
        WeatherSchedule schedule;
        const FetchTicket ticket = schedule.beginFetch(here);
        ASSERT_TRUE(schedule.finishFetch(ticket, true, false, retryDelay, start));
        const std::int64_t wait = std::min(retryDelay, longest);
        // A wait that wrapped to a negative number would be due here already. The next checks
        // close in on the limit: one second before, one tick before, then the limit itself.
        EXPECT_FALSE(schedule.fetchDue(north(50), start)) << retryDelay;
        EXPECT_FALSE(schedule.fetchDue(north(50), start + (wait - 1) * second)) << retryDelay;
        EXPECT_FALSE(schedule.fetchDue(north(50), start + wait * second - 1)) << retryDelay;
        EXPECT_TRUE(schedule.fetchDue(north(50), start + wait * second)) << retryDelay;
    }
}

TEST(WeatherSchedule, AResetDropsTheFetchUnderWay) {
    WeatherSchedule schedule;
    FetchTicket first = schedule.beginFetch(here);
    ASSERT_TRUE(schedule.finishFetch(first, true, false, 300, start));
    const std::int64_t retry = start + 300 * second;  // the failure's next fetch
    EXPECT_FALSE(schedule.fetchDue(here, start + 10 * second));

    // A reset lets the next fetch begin at once...
    schedule.reset();
    EXPECT_TRUE(schedule.fetchDue(here, start + 10 * second));
    const FetchTicket second_ = schedule.beginFetch(here);
    // ... and a reset during it tells it to stop and drops its outcome.
    schedule.reset();
    // The flag is reached through the ticket, so whoever holds the ticket learns of the reset.
    EXPECT_TRUE(second_.cancel->load());
    EXPECT_FALSE(schedule.finishFetch(second_, true, true, 300, start + 20 * second));
    EXPECT_TRUE(fetchEnded(schedule));
    EXPECT_TRUE(schedule.fetchDue(here, 0)) << "the failure's wait is gone";

    // Weather switched off while fetching: the outcome is dropped too.
    const FetchTicket third = schedule.beginFetch(here);
    EXPECT_FALSE(schedule.finishFetch(third, false, true, 300, start + 30 * second));
    // Back at the fetch's own place, the next fetch is still the failure's:
    // neither dropped outcome moved it.
    EXPECT_FALSE(schedule.fetchDue(here, retry - 1));
    // Once the third fetch has begun here, the failure's time counts again, although fetchDue was
    // true at 0 after the reset. A dropped success, had it counted, would have moved the time to
    // 3620 or 3630 s after start.
    EXPECT_TRUE(schedule.fetchDue(here, retry));
    EXPECT_FALSE(third.cancel->load());
}

TEST(WeatherSchedule, TheAdvisoryShowsOncePerDisagreement) {
    WeatherSchedule schedule;
    struct Step {
        const char* record;
        const char* observed;
        bool mayShow;
        bool shown;
    };
    // One schedule runs through all the steps, so their order matters. The refused second step
    // does not use up the advisory, which shows at the third. In the sixth only wind and
    // temperature are added to the record, so nothing shows. The agreement in the seventh lets the
    // pair from the fifth show again.
    const Step steps[] = {
        {"Rainy 5mph-N 50F", "Rain", true, false},
        {"Sunny", "Rain", false, false},  // busy, a dialog open or editing
        {"Sunny", "Rain", true, true},
        {"Sunny", "Rain", true, false},
        {"Sunny", "Snow", true, true},  // the observed condition changed
        {"Sunny 3mph-N 70F", "Snow", true, false},
        {"Snow", "Snow", true, false},  // they agree in between
        {"Sunny", "Snow", true, true},
    };
    for (const Step& step : steps)
        EXPECT_EQ(schedule.advisoryDue(step.record, step.observed, step.mayShow), step.shown)
            << step.record << " | " << step.observed;
    schedule.reset();
    EXPECT_TRUE(schedule.advisoryDue("Sunny", "Snow", true)) << "shown again after a reset";
}

TEST(WeatherSchedule, WhereTheWeatherIsObserved) {
    pole::Inspection record;
    record.header.job_number = "JOB-7";
    const Point own{44.0, -92.0};
    record.gps = gpsAt(own.latitude, own.longitude);
    // Exactly two hours before start, which still counts; old below is one tick older and does
    // not.
    const GpsFix fix{here, "JOB-7", start - 7200 * second};
    struct Case {
        const char* name;
        std::optional<GpsFix> fix;
        std::optional<pole::GpsReading> gps;
        std::optional<Point> expected;
    };
    GpsFix otherJob = fix;
    otherJob.jobNumber = "JOB-8";
    GpsFix old = fix;
    old.takenAt -= 1;
    GpsFix noJob = fix;
    noJob.jobNumber.clear();
    // A usable fix wins over the record's own position, which is the fallback; with neither valid,
    // there is no location.
    const Case cases[] = {
        {"the fix of the same job, two hours old", fix, record.gps, here},
        {"a fix of another job", otherJob, record.gps, own},
        {"a fix two hours and a tick old", old, record.gps, own},
        {"a fix without a job", noJob, record.gps, own},
        {"no fix", std::nullopt, record.gps, own},
        {"an invalid record position", std::nullopt, gpsAt(95.0, 0.0), std::nullopt},
        {"nothing", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        pole::Inspection r = record;
        r.gps = c.gps;
        const std::optional<Point> got = weatherLocation(r, c.fix, start);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->latitude, c.expected->latitude) << c.name;
            EXPECT_EQ(got->longitude, c.expected->longitude) << c.name;
        }
    }
}

TEST(WeatherSchedule, TheHandheldRecordText) {
    Observation observed;
    observed.location = here;
    observed.observedAt = start - 60 * second;
    observed.condition = "Rain";
    observed.windMph = 6.2;
    observed.windText = "SSW";
    observed.temperatureF = 51.4;
    Observation silent = observed;
    silent.condition.clear();
    pole::Inspection record;
    record.header.weather = "Sunny 5mph-N 60F";
    pole::Inspection blank;
    struct Case {
        const char* name;
        const pole::Inspection& record;
        std::optional<Point> at;
        std::optional<Observation> observation;
        bool header;
        const char* text;
    };
    // An observation is used when it has a condition and lies near enough; 6.2 mph and 51.4 F then
    // appear as 6 and 51. Otherwise the header's own text stands, and when that is empty too, the
    // header screen gets Unavailable and other places an empty text.
    const Case cases[] = {
        {"observed", record, here, observed, false, "Rain 6mph-SSW 51F"},
        {"no location", record, std::nullopt, observed, true, "Sunny 5mph-N 60F"},
        {"too far", record, north(10), observed, true, "Sunny 5mph-N 60F"},
        {"no condition", record, here, silent, true, "Sunny 5mph-N 60F"},
        {"nothing, on the header screen", blank, here, std::nullopt, true, "Unavailable"},
        {"nothing, elsewhere", blank, here, std::nullopt, false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(handheldWeather(c.record, c.at, c.observation, start, c.header), c.text) << c.name;
}

}  // namespace
