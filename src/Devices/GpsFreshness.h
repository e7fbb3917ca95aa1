#pragma once

#include "Devices/GpsMonitor.h"
#include "Records/GpsReading.h"

#include <cstdint>
#include <optional>

namespace pole {

// Milliseconds since the epoch of the system clock cut to whole seconds.
std::int64_t wholeSecondsNowMillis();
// Steady-clock nanoseconds, the clock of GpsMonitorState::lastDataTime.
std::int64_t steadyNowNanos();
// Data came less than 5 s ago (never when `lastDataTime` is 0).
bool hasRecentData(std::int64_t lastDataTime, std::int64_t steadyNow);

// A serial fix a capture may use: running, present, fresh, recent data.
std::optional<GpsReading> freshFixOf(const GpsMonitorState& state, std::int64_t nowMillis, std::int64_t steadyNow);

}  // namespace pole
