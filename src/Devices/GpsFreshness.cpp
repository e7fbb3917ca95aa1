/*
 * Decides whether a serial fix is current, judging the fix by wall-clock time and the arrival of
 * data by the steady clock, which clock changes do not affect.
 */
#include "Devices/GpsFreshness.h"

#include <chrono>

namespace pole {
namespace {

constexpr std::int64_t recentDataNanos = 5'000'000'000;

}  // namespace

std::int64_t wholeSecondsNowMillis() {
    using namespace std::chrono;
    // Rounds down: 12,987 ms becomes 12,000.
    return floor<seconds>(system_clock::now()).time_since_epoch().count() * 1000;
}

std::int64_t steadyNowNanos() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

bool hasRecentData(std::int64_t lastDataTime, std::int64_t steadyNow) {
    // Data exactly 5 s old no longer counts.
    return lastDataTime != 0 && steadyNow - lastDataTime < recentDataNanos;
}

std::optional<GpsReading> freshFixOf(const GpsMonitorState& state, std::int64_t nowMillis, std::int64_t steadyNow) {
    const auto& fix = state.snapshot.fix;
    // The test for a present fix must stay ahead of the dereference.
    if (!state.running || !fix || !fix->isFresh(nowMillis) || !hasRecentData(state.lastDataTime, steadyNow)) {
        return std::nullopt;
    }
    return fix;
}

}  // namespace pole
