#pragma once

#include "Records/Inspection.h"
#include "Weather/Observation.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pole::weather {

// The last position the handheld GPS screen stored, with the job of the
// record it was stored for.
struct GpsFix {
    Point point;
    std::string jobNumber;
    std::int64_t takenAt = 0;  // ticks
};

// Where a record's weather is observed: the last fix when it belongs to the
// record's job and is at most two hours old, else the record's own valid
// position, else nowhere.
std::optional<Point> weatherLocation(const Inspection& record, const std::optional<GpsFix>& fix, std::int64_t now);

// The weather text a handheld record gets from the observation: the
// observed condition with its wind and temperature when the observation is
// usable at the record's location; otherwise its own text, or
// "Unavailable" for an empty one on the header screen.
std::string handheldWeather(const Inspection& record, const std::optional<Point>& location,
                            const std::optional<Observation>& observation, std::int64_t now, bool headerScreen);

// One fetch as it began: the schedule's generation then, its cancel flag
// and where it looks.
struct FetchTicket {
    std::int64_t generation = 0;
    std::shared_ptr<std::atomic<bool>> cancel;
    Point location;
};

// When the observation is fetched again. After a result: in an hour, or as
// soon as the location moves 10 miles. After a failure: not for 300 seconds
// (or the service's longer delay), wherever the location goes. A reset
// drops the fetch under way and lets the next one begin at once.
class WeatherSchedule {
public:
    bool fetchDue(const Point& location, std::int64_t now) const;
    FetchTicket beginFetch(const Point& location);
    // Ends the fetch of `ticket`. False, and nothing changes but the end of
    // the fetch, when the schedule was reset since it began or the weather
    // was switched off.
    bool finishFetch(const FetchTicket& ticket, bool stillEnabled, bool hasResult, std::int64_t retryDelaySeconds,
                     std::int64_t now);
    void reset();

    // Whether the advisory about the record's condition and the observed
    // one is to be shown now: once for each disagreement, again only after
    // they agreed in between, the observed condition changed or a reset.
    bool advisoryDue(std::string_view recordWeather, std::string_view observedCondition, bool mayShow);

    const std::shared_ptr<std::atomic<bool>>& cancelFlag() const { return cancel_; }

private:
    bool fetching_ = false;
    std::int64_t generation_ = 0;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::optional<Point> fetchLocation_;
    std::int64_t nextFetch_ = 0;
    std::int64_t notBefore_ = 0;
    std::string advisoryKey_;
};

}  // namespace pole::weather
