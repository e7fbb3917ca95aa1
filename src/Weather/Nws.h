#pragma once

#include "Platform/HttpsTransport.h"
#include "Weather/Json.h"
#include "Weather/Observation.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pole::weather {

inline constexpr const char* defaultNwsAddress = "https://api.weather.gov";

// What the client is pointed at and how long it waits. The address is an
// HTTPS origin ("https://" and a host, optionally ":port"; no slash after).
struct NwsOptions {
    std::string baseAddress = defaultNwsAddress;
    platform::HttpsTimeouts timeouts{std::chrono::milliseconds(4000), std::chrono::milliseconds(4000),
                                     std::chrono::milliseconds(6000), std::chrono::milliseconds(6000)};
    std::function<std::int64_t()> clock = nowTicks;
};

// The public weather service's latest observation near a point: the
// observation stations of the point (kept for 24 hours while the point
// stays within 10 miles), then the latest observation of up to three of the
// nearest. One fetch at a time; blocking, for a pool thread.
class Nws {
public:
    Nws(std::string userAgent, std::shared_ptr<platform::HttpsTransport> transport, NwsOptions options = {});

    // The best usable observation of the nearest stations: the first with
    // both temperature and wind, else the nearest usable one. Nothing once
    // `cancel` is set. The station lookup's failures and RateLimited
    // propagate; a failing station is passed over.
    std::optional<Observation> fetchLatestObservation(const Point& point, const std::atomic<bool>* cancel);

private:
    // One GET under the base address; the answer's JSON object. Throws
    // RateLimited for 429 and 503, std::runtime_error for the rest.
    json::Value nwsGet(const std::string& url, const std::atomic<bool>* cancel);
    void lookUpStations(const Point& point, std::int64_t now, const std::atomic<bool>* cancel, bool& cancelled);

    std::string userAgent_;
    std::shared_ptr<platform::HttpsTransport> transport_;
    NwsOptions options_;
    std::string host_;
    std::uint16_t port_ = 443;

    std::vector<Station> stations_;
    std::optional<Point> stationsLocation_;
    std::int64_t stationsFetchedAt_ = 0;
};

// The longest wait a service may ask for: a 32-bit count of seconds.
inline constexpr std::int64_t maxRetrySeconds = 2147483647;

// The wait a 429 or 503 answer asks for, in seconds: a "Retry-After" of
// whole seconds above 0, else at least 300 until its HTTP date, else 300;
// never more than maxRetrySeconds.
std::int64_t retryDelaySeconds(const platform::HttpsHeaders& headers, std::int64_t nowSeconds);

}  // namespace pole::weather
