/*
 * Supplies the clock, the coordinate check and the great-circle distance, and isUsable combines
 * the last two with age limits to decide whether an observation still describes the weather at a
 * point.
 */
#include "Weather/Observation.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pole::weather {

std::int64_t nowTicks() {
    using namespace std::chrono;
    return duration_cast<duration<std::int64_t, std::ratio<1, ticksPerSecond>>>(
               system_clock::now().time_since_epoch())
        .count();
}

bool isValidLocation(const Point& point) {
    return std::isfinite(point.latitude) && std::isfinite(point.longitude) && std::abs(point.latitude) <= 90.0 &&
           std::abs(point.longitude) <= 180.0;
}

double distanceMiles(const Point& a, const Point& b) {
    constexpr double radians = 0.017453292519943295;
    const double s1 = std::sin((b.latitude - a.latitude) * radians * 0.5);
    const double s2 = std::sin((b.longitude - a.longitude) * radians * 0.5);
    double h = s1 * s1 + std::cos(b.latitude * radians) * std::cos(a.latitude * radians) * s2 * s2;
    // Rounding can carry h slightly past 1, where asin would return NaN. The factor 7917.52 below
    // is twice the earth radius in miles.
    h = std::clamp(h, 0.0, 1.0);
    return std::asin(std::sqrt(h)) * 7917.52;
}

bool Observation::isUsable(const Point& at, std::int64_t now) const {
    if (!isValidLocation(at)) return false;
    if (observedAt > now + 300 * ticksPerSecond || now - observedAt > 7200 * ticksPerSecond) return false;
    // Negated so that a NaN distance is refused too; exactly 10 miles is already too far.
    if (!(distanceMiles(at, location) < 10.0)) return false;
    return temperatureF || windMph || !windText.empty() || !condition.empty();
}

}  // namespace pole::weather
