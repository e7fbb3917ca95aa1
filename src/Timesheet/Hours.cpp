/*
 * Converts hours between typed text and whole quarter hours, and holds the week-ending rules. Text
 * becomes an integer count of quarters, sums are taken on that count, and the count turns back
 * into text for display, so no rounding enters. The keypad judges its text separately, in
 * hundredths, because it must also tell unfinished input from input that is too large.
 */
#include "Timesheet/Hours.h"

#include "Configuration/Text.h"

#include <fmt/format.h>

#include <utility>

namespace pole::timesheet {

namespace {

constexpr int maxQuarters = 96;

std::optional<int> fractionQuarters(std::string_view fraction) {
    if (fraction == "0" || fraction == "00") return 0;
    if (fraction == "25") return 1;
    if (fraction == "5" || fraction == "50") return 2;
    if (fraction == "75") return 3;
    return std::nullopt;
}

}  // namespace

std::optional<int> parseQuarters(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::size_t dot = text.find('.');
    // Without a point, dot is npos and this takes the whole text. ".5" leaves it empty and hours
    // at 0, while "8." fails later on its empty fraction.
    const std::string_view whole = text.substr(0, dot);
    int hours = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        hours = hours * 10 + (c - '0');
        // Checked per digit, so hours never passes 249 and a long run of digits cannot overflow.
        if (hours > 24) return std::nullopt;
    }
    int quarters = hours * 4;
    if (dot != std::string_view::npos) {
        const auto fraction = fractionQuarters(text.substr(dot + 1));
        if (!fraction) return std::nullopt;
        quarters += *fraction;
    }
    // Catches 24 with a fraction: "24.25" gives 97.
    if (quarters > maxQuarters) return std::nullopt;
    return quarters;
}

std::string quartersText(int quarters) {
    static constexpr const char* fractions[] = {"", ".25", ".5", ".75"};
    // Needs a count of 0 or more, since a negative remainder would index before the table.
    return fmt::format("{}{}", quarters / 4, fractions[quarters % 4]);
}

int totalQuarters(const WeekQuarters& quarters) {
    int total = 0;
    for (const auto& value : quarters) total += value.value_or(0);
    return total;
}

std::int32_t defaultWeekEnding(std::int32_t day) {
    // Floored, so days before 1970 get their week day too.
    const std::int32_t weekDay = ((day + 4) % 7 + 7) % 7;
    // Day 0 has weekDay 4, so 2 is added; a Saturday has 6 and stays as it is.
    return day + (6 - weekDay);
}

bool isSelectableWeekEnding(std::int32_t weekEnding, std::int32_t today) {
    return weekEnding >= today - 14 && weekEnding <= today + 14;
}

KeypadEntry hoursKeypad(std::string hours, QString title) {
    KeypadEntry entry;
    entry.title = std::move(title);
    entry.caption = QStringLiteral("0-24 hours; quarter hours: .25, .5, .75");
    entry.text = std::move(hours);
    entry.wholeDigits = 3;
    entry.decimals = 2;
    entry.point = PointKey::InKeypad;
    entry.validator = [](const std::string& text) {
        const std::optional<int> hundredths = parseHundredths(text);
        if (!hundredths) return KeypadVerdict::Incomplete;
        if (*hundredths > 2400) return KeypadVerdict::OutOfRange;
        // 8.2 is 820 hundredths, which leaves 20, so it counts as unfinished and can still become
        // 8.25.
        return *hundredths % 25 == 0 ? KeypadVerdict::Acceptable : KeypadVerdict::Incomplete;
    };
    return entry;
}

}  // namespace pole::timesheet
