#pragma once

#include "Records/Timesheets.h"
#include "UI/KeypadEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pole::timesheet {

// Hours text ("8", "8.25", ".5", "08.50") as quarter hours, 0 to 96; empty
// for any other text.
std::optional<int> parseQuarters(std::string_view text);

// Quarter hours as hours text without trailing zeros: 33 gives "8.25".
std::string quartersText(int quarters);

// The sum of the present values.
int totalQuarters(const WeekQuarters& quarters);

// The Saturday on or after the day (day numbers since 1970-01-01, a Thursday).
std::int32_t defaultWeekEnding(std::int32_t day);

// Any day from today - 14 to today + 14, both included.
bool isSelectableWeekEnding(std::int32_t weekEnding, std::int32_t today);

// The hours keypad: the hint above the read-out, "." in the keypad, and
// accepted from 0 to 24 in quarter hours (.00, .25, .50, .75).
KeypadEntry hoursKeypad(std::string hours, QString title);

}  // namespace pole::timesheet
