/*
 * Checks how hours text becomes whole quarters of an hour and back, what the hours keypad accepts,
 * how quarters add up and which week endings are offered. Quarters are integers, so 8.25 hours is
 * 33 and sums stay exact. Dates are turned into day numbers before the week functions see them.
 */
#include "Configuration/Text.h"
#include "Timesheet/Hours.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace pole::timesheet;

// Serves for today's date as well as for week endings; 1970-01-01 is day 0.
std::int32_t day(const char* date) {
    return pole::parseWeekEndingDate(date);
}

TEST(TimesheetHours, HoursTextIsReadAsQuarters) {
    struct Case {
        std::string text;
        std::optional<int> quarters;
    };
    // Whole hours count four quarters each and the fraction adds 0 to 3, so 8.75 is 8 * 4 + 3 =
    // 35. The limit is on the value, not the length: 24.25 would be 97 and is refused, while a
    // long run of leading zeros still reads as 8.
    const std::vector<Case> cases = {
        {"", std::nullopt},      {"8", 32},          {"8.25", 33},           {"8.5", 34},
        {"8.50", 34},            {"8.75", 35},       {"8.0", 32},            {"8.00", 32},
        {".75", 3},              {".5", 2},          {"0", 0},               {"24", 96},
        {"24.0", 96},            {"08.5", 34},       {"24.25", std::nullopt}, {"25", std::nullopt},
        {"100", std::nullopt},   {"8.", std::nullopt}, {"8.2", std::nullopt}, {"8.05", std::nullopt},
        {"8.250", std::nullopt}, {"8.7", std::nullopt}, {" 8", std::nullopt}, {"8 ", std::nullopt},
        {"8,5", std::nullopt},   {"-1", std::nullopt}, {"+8", std::nullopt},  {".", std::nullopt},
        {"8.5.", std::nullopt},  {"000000000000000000008", 32},
    };
    for (const auto& c : cases) EXPECT_EQ(parseQuarters(c.text), c.quarters) << '"' << c.text << '"';
}

TEST(TimesheetHours, QuartersAreWrittenWithoutTrailingZerosAndReadBack) {
    struct Case {
        int quarters;
        const char* text;
    };
    const std::vector<Case> cases = {{0, "0"},   {1, "0.25"},   {32, "8"},     {33, "8.25"},  {34, "8.5"},
                                     {35, "8.75"}, {96, "24"}, {97, "24.25"}, {170, "42.5"}, {672, "168"}};
    for (const auto& c : cases) EXPECT_EQ(quartersText(c.quarters), c.text) << c.quarters;
    // Stops at 96 because parseQuarters refuses more than 24 hours; quartersText goes further, as
    // the 168 hours above show.
    for (int quarters = 0; quarters <= 96; ++quarters)
        EXPECT_EQ(parseQuarters(quartersText(quarters)), quarters) << quarters;
}

TEST(TimesheetHours, TheHoursKeypadTakesQuarterHoursUpTo24) {
    const pole::KeypadEntry entry = hoursKeypad("8.5", "Hours");
    EXPECT_EQ(entry.title, "Hours");
    EXPECT_EQ(entry.caption, "0-24 hours; quarter hours: .25, .5, .75");
    EXPECT_EQ(entry.text, "8.5");
    EXPECT_EQ(entry.wholeDigits, 3);
    EXPECT_EQ(entry.decimals, 2);
    EXPECT_EQ(entry.point, pole::PointKey::InKeypad);
    using pole::KeypadVerdict;
    struct Case {
        const char* text;
        KeypadVerdict verdict;
    };
    const Case cases[] = {
        {"8.25", KeypadVerdict::Acceptable}, {"24", KeypadVerdict::Acceptable},
        {"8.2", KeypadVerdict::Incomplete},  {"24.25", KeypadVerdict::OutOfRange},
        {"", KeypadVerdict::Incomplete},     {"0", KeypadVerdict::Acceptable},
    };
    // 8.2 is Incomplete rather than wrong because one more digit can make it 8.25. Empty text is
    // Incomplete too, while 0 is a full answer.
    for (const Case& c : cases) EXPECT_EQ(pole::verdictOf(entry, c.text), c.verdict) << c.text;
}

TEST(TimesheetHours, TotalsSumThePresentDays) {
    EXPECT_EQ(totalQuarters({}), 0);
    // Absent days add nothing: 32 + 96 + 0 + 96 + 1 = 225.
    EXPECT_EQ(totalQuarters({32, std::nullopt, 96, 0, std::nullopt, 96, 1}), 225);
}

TEST(TimesheetWeeks, TheWeekEndsOnTheSaturdayOnOrAfterTheDay) {
    struct Case {
        const char* day;
        const char* ending;
    };
    const std::vector<Case> cases = {
        {"2025-03-08", "2025-03-08"},  // Saturday
        {"2025-03-09", "2025-03-15"},  // Sunday
        {"2025-03-05", "2025-03-08"},  // Wednesday
        {"1970-01-01", "1970-01-03"},  // day 0, a Thursday
        {"2025-12-29", "2026-01-03"},  // across the year end
        {"2024-02-26", "2024-03-02"},  // across a leap day
        {"1969-12-31", "1970-01-03"},  // before day 0
    };
    // Day -1 must give day 2, so the weekday arithmetic has to hold for negative day numbers,
    // where the C++ remainder is not positive.
    for (const auto& c : cases) EXPECT_EQ(pole::formatDate(defaultWeekEnding(day(c.day))), c.ending) << c.day;
}

TEST(TimesheetWeeks, OnlyEndingsWithinFourteenDaysOfTodayAreSelectable) {
    struct Case {
        const char* today;
        const char* ending;
        bool selectable;
    };
    const std::vector<Case> cases = {
        {"2025-04-30", "2025-05-14", true},  {"2025-04-30", "2025-05-15", false},  // month end
        {"2025-04-30", "2025-04-16", true},  {"2025-04-30", "2025-04-15", false},
        {"2025-12-25", "2026-01-08", true},  {"2025-12-25", "2026-01-09", false},  // year end
        {"2026-01-05", "2025-12-22", true},  {"2026-01-05", "2025-12-21", false},
        {"2024-02-20", "2024-03-05", true},  {"2024-02-20", "2024-03-06", false},  // leap day
        {"2024-03-10", "2024-02-25", true},  {"2024-03-10", "2024-02-24", false},
        {"2025-03-05", "2025-03-05", true},  {"2025-03-05", "2025-03-04", true},   // any week day
    };
    // Both limits are inclusive and count calendar days: 14 days after 2024-02-20 is 2024-03-05
    // because of 29 February.
    for (const auto& c : cases)
        EXPECT_EQ(isSelectableWeekEnding(day(c.ending), day(c.today)), c.selectable) << c.today << " " << c.ending;
}

}  // namespace
