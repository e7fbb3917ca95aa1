/*
 * Chooses the point to get weather for, builds the text shown for a record and paces the fetches.
 * A fetch goes through fetchDue, beginFetch and finishFetch, which takes the ticket back; a reset
 * in between raises the generation, so the late result is refused. advisoryDue separately
 * remembers the last difference announced.
 */
#include "Weather/WeatherSchedule.h"

#include "Configuration/WeatherText.h"
#include "Weather/Nws.h"
#include "Weather/ObservationText.h"

#include <algorithm>

namespace pole::weather {

std::optional<Point> weatherLocation(const Inspection& record, const std::optional<GpsFix>& fix, std::int64_t now) {
    // An empty job number is excluded, or a fix without a job would match a record without one.
    if (fix && !fix->jobNumber.empty() && fix->jobNumber == record.header.job_number &&
        now - fix->takenAt <= 7200 * ticksPerSecond) {
        return fix->point;
    }
    if (record.gps) {
        const Point own{record.gps->latitude, record.gps->longitude};
        if (isValidLocation(own)) return own;
    }
    return std::nullopt;
}

std::string handheldWeather(const Inspection& record, const std::optional<Point>& location,
                            const std::optional<Observation>& observation, std::int64_t now, bool headerScreen) {
    const std::string& text = record.header.weather;
    // isUsable also accepts an observation with only wind or temperature, so the condition needs
    // its own test.
    if (location && observation && observation->isUsable(*location, now) && !observation->condition.empty())
        return composeText(observation->condition, &*observation);
    if (headerScreen && text.empty()) return "Unavailable";
    return text;
}

bool WeatherSchedule::fetchDue(const Point& location, std::int64_t now) const {
    if (fetching_ || !isValidLocation(location) || now < notBefore_) return false;
    // Moving 10 miles or more overrides nextFetch_, but not the notBefore_ wait tested above.
    return !fetchLocation_ || distanceMiles(location, *fetchLocation_) >= 10.0 || now >= nextFetch_;
}

FetchTicket WeatherSchedule::beginFetch(const Point& location) {
    fetching_ = true;
    fetchLocation_ = location;
    // A new flag for each fetch, because reset leaves the old one set for good.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    return {generation_, cancel_, location};
}

bool WeatherSchedule::finishFetch(const FetchTicket& ticket, bool stillEnabled, bool hasResult,
                                  std::int64_t retryDelaySeconds, std::int64_t now) {
    // Cleared even for an outdated ticket; otherwise fetchDue would refuse from then on.
    fetching_ = false;
    if (ticket.generation != generation_ || !stillEnabled) return false;
    // Capped before it becomes ticks: 2^31 seconds fit in 64-bit ticks,
    // 10^12 seconds would not.
    const std::int64_t delay = std::clamp<std::int64_t>(retryDelaySeconds, 300, maxRetrySeconds) * ticksPerSecond;
    // Success waits an hour; a failure with a 60-second delay waits the minimum of 300.
    nextFetch_ = now + (hasResult ? 3600 * ticksPerSecond : delay);
    notBefore_ = hasResult ? 0 : now + delay;
    return true;
}

void WeatherSchedule::reset() {
    ++generation_;
    if (cancel_) cancel_->store(true);
    // Without a location fetchDue ignores nextFetch_, so that needs no reset.
    fetchLocation_.reset();
    notBefore_ = 0;
    advisoryKey_.clear();
}

bool WeatherSchedule::advisoryDue(std::string_view recordWeather, std::string_view observedCondition, bool mayShow) {
    if (!conditionsDiffer(recordWeather, observedCondition)) {
        advisoryKey_.clear();
        return false;
    }
    // Returns before the key is stored, so the advisory remains due until it may be shown.
    if (!mayShow) return false;
    std::string key = conditionText(recordWeather) + "|" + std::string(observedCondition);
    if (key == advisoryKey_) return false;
    advisoryKey_ = std::move(key);
    return true;
}

}  // namespace pole::weather
