#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace pole::weather {

// Times are 100-nanosecond ticks since 1970-01-01 00:00 UTC.
inline constexpr std::int64_t ticksPerSecond = 10'000'000;

// The system clock now, in ticks.
std::int64_t nowTicks();

struct Point {
    double latitude = 0.0;
    double longitude = 0.0;
};

// Both coordinates finite, |latitude| <= 90 and |longitude| <= 180.
bool isValidLocation(const Point& point);

// Great-circle distance (haversine, earth radius 3958.76 miles).
double distanceMiles(const Point& a, const Point& b);

struct Station {
    std::string id;
    double latitude = 0.0;
    double longitude = 0.0;
};

// One element of an observation's present weather; empty texts when absent.
struct PresentWeather {
    std::string weather;
    std::string modifier;
    std::string intensity;
};

struct Observation {
    std::string stationId;
    std::string description;  // the service's text description, as received
    std::string condition;    // "Sunny", "Rain", ...; may be empty
    std::string windText;     // "CALM", "VRB", a compass point or empty
    Point station;
    Point location;  // the point the observation was fetched for
    std::int64_t observedAt = 0;
    std::int64_t fetchedAt = 0;
    std::optional<double> temperatureF;
    std::optional<double> windMph;

    // Fit to describe the weather at `at` now: observed within the last two
    // hours (and at most 5 minutes ahead), fetched for a point less than 10
    // miles away, and saying something.
    bool isUsable(const Point& at, std::int64_t now) const;
};

// The service asked us to wait (status 429 or 503).
class RateLimited : public std::exception {
public:
    explicit RateLimited(std::int64_t retryAfterSeconds) : retryAfter_(retryAfterSeconds) {}
    const char* what() const noexcept override { return "NWS rate limited"; }

    // The wait asked for, in seconds.
    std::int64_t retryAfter() const noexcept { return retryAfter_; }

private:
    std::int64_t retryAfter_;
};

}  // namespace pole::weather
