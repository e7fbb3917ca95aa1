#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pole {

// What the weather refresh keeps between requests. The request in flight
// holds `stop` and the generation it started in; an answer from an older
// generation is stale.
struct WeatherRefresh {
    std::uint64_t generation = 0;
    std::shared_ptr<std::atomic<bool>> stop;
    bool positionRemembered = false;
    // Set by a failed request: no new one before this time.
    std::optional<std::chrono::steady_clock::time_point> retryAfter;
    // The last advisory shown, so that it is not shown twice.
    std::string advisoryShown;

    // Starts over, as after a configuration install or a change of the GPS
    // or advanced-weather settings: the request in flight is told to stop
    // and its answer becomes stale.
    void reset();
};

}  // namespace pole
