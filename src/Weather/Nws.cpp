/*
 * Fetches a recent weather observation near a point over HTTPS. A fetch first makes sure of a
 * station list, looked up in two requests (the point, then the stations address its answer names)
 * and kept in the object, then asks stations in turn until one reading is complete. Requests go
 * through nwsGet, which limits the address and size and turns statuses into exceptions.
 * Cancellation ends in an empty result, a rate limit in RateLimited carrying the wait from the
 * Retry-After header. The kept list has no lock, so fetches on one object must not overlap.
 */
#include "Weather/Nws.h"

#include "Weather/ObservationParsing.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <stdexcept>

namespace pole::weather {
namespace {

using platform::HttpsStage;

constexpr std::size_t maxAnswerBytes = 2097152;
constexpr std::int64_t defaultRetrySeconds = 300;
constexpr std::string_view sizeFailure = "Invalid NWS response size";

bool cancelled(const std::atomic<bool>* flag) { return flag && flag->load(); }

// Compares without regard to case, as HTTP header names require. The cast to unsigned char is
// needed because tolower is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string failureText(const platform::HttpsFailure& failure) {
    switch (failure.stage()) {
    case HttpsStage::Open: return "HTTPS connection failed: " + std::to_string(failure.code().value());
    case HttpsStage::Status: return "NWS HTTP status missing";
    case HttpsStage::BodyRead: return std::string(sizeFailure);
    default: return "NWS request failed";
    }
}

// "Sun, 06 Nov 1994 08:49:37 GMT" in seconds since 1970.
std::optional<std::int64_t> httpDateSeconds(std::string_view text) {
    static constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The length is tested first, so the fixed offsets below stay inside the text.
    if (text.size() != 29 || text.substr(3, 2) != ", " || text.substr(25) != " GMT") return std::nullopt;
    const auto field = [text](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        const char* first = text.data() + at;
        const auto [end, error] = std::from_chars(first, first + length, value);
        // A field must be digits to its full width: "6 " stops one character early and is refused.
        if (error != std::errc() || end != first + length) return std::nullopt;
        return value;
    };
    const auto month = std::ranges::find(months, text.substr(8, 3));
    const auto d = field(5, 2), y = field(12, 4), h = field(17, 2), m = field(20, 2), s = field(23, 2);
    if (month == std::end(months) || !d || !y || !h || !m || !s || *h > 23 || *m > 59 || *s > 60) return std::nullopt;
    using namespace std::chrono;
    // The month index counts from 0, so "Nov" at index 10 becomes month 11. The unknown month has
    // been refused above, before its index is used here; ok() then turns down days such as 31 Feb.
    const year_month_day date{year(*y), std::chrono::month(static_cast<unsigned>(month - std::begin(months) + 1)),
                              day(static_cast<unsigned>(*d))};
    if (!date.ok() || text[7] != ' ' || text[11] != ' ' || text[16] != ' ') return std::nullopt;
    // For the date in the example above, 9075 days * 86400 + 8 * 3600 + 49 * 60 + 37 gives
    // 784111777.
    return sys_days(date).time_since_epoch().count() * 86400LL + *h * 3600 + *m * 60 + *s;
}

}  // namespace

std::int64_t retryDelaySeconds(const platform::HttpsHeaders& headers, std::int64_t nowSeconds) {
    const auto found = std::ranges::find_if(headers, [](const auto& header) { return sameName(header.first, "Retry-After"); });
    if (found == headers.end() || found->second.size() > 99) return defaultRetrySeconds;
    const std::string& value = found->second;
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error == std::errc() && end == value.data() + value.size() && !value.empty()) {
        // "120" gives 120 and "0" gives 300, while "3000000000" is cut to 2147483647.
        return seconds > 0 ? std::min(seconds, maxRetrySeconds) : defaultRetrySeconds;
    }
    // Only a count too large for 64 bits is the longest wait; one too
    // negative asks for none.
    if (error == std::errc::result_out_of_range && end == value.data() + value.size())
        return value.front() == '-' ? defaultRetrySeconds : maxRetrySeconds;
    // A date 1000 seconds ahead gives 1000; one 60 seconds ahead, or already past, gives 300. Both
    // times must count from 1970.
    if (const auto date = httpDateSeconds(value))
        return std::clamp(*date - nowSeconds, defaultRetrySeconds, maxRetrySeconds);
    return defaultRetrySeconds;
}

Nws::Nws(std::string userAgent, std::shared_ptr<platform::HttpsTransport> transport, NwsOptions options)
    : userAgent_(std::move(userAgent)), transport_(std::move(transport)), options_(std::move(options)) {
    // Read from the member, since the parameter has been moved from by now.
    const std::string& base = options_.baseAddress;
    constexpr std::string_view scheme = "https://";
    // The min keeps substr from throwing out_of_range on an address shorter than the scheme, so
    // that it meets the same invalid_argument as other bad addresses.
    std::string_view authority = std::string_view(base).substr(std::min(base.size(), scheme.size()));
    if (!base.starts_with(scheme) || authority.empty() || authority.find_first_of("/?#@ ") != std::string_view::npos)
        throw std::invalid_argument("Invalid NWS base address");
    if (const std::size_t colon = authority.rfind(':');
        colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
        unsigned port = 0;
        const std::string_view digits = authority.substr(colon + 1);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // The port must be a whole number from 1 to 65535: "example.org:8443" gives host
        // "example.org" and port 8443, and "example.org:84x" throws. Without a port, port_ keeps
        // its 443.
        if (error != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535)
            throw std::invalid_argument("Invalid NWS base address");
        port_ = static_cast<std::uint16_t>(port);
        authority = authority.substr(0, colon);
    }
    host_ = std::string(authority);
}

json::Value Nws::nwsGet(const std::string& url, const std::atomic<bool>* cancel) {
    const std::string& base = options_.baseAddress;
    // The stations address comes out of an answer, so it is checked here as well. The added slash
    // matters: without it, a longer host name that begins with the base address would pass. An
    // empty address fails too.
    if (!url.starts_with(base + "/")) throw std::runtime_error("Invalid NWS URL");

    platform::HttpsRequest request;
    request.method = platform::HttpsMethod::Get;
    request.host = host_;
    request.port = port_;
    // Cutting off only the base leaves the leading slash that the request target needs.
    request.target = url.substr(base.size());
    request.userAgent = userAgent_;
    request.headers = {"Accept: application/geo+json"};
    request.timeouts = options_.timeouts;
    request.cancel = cancel;

    int status = 0;
    platform::HttpsHeaders headers;
    std::string body;
    platform::HttpsAnswer answer;
    // Both handlers write to locals of this call through references, so they may run only until it
    // returns. The status has to arrive before the body, which is dropped while the status is not
    // 200.
    answer.head = [&](int code, const platform::HttpsHeaders& received) {
        status = code;
        headers = received;
    };
    answer.body = [&](std::span<const std::uint8_t> piece) {
        if (status != 200) return;
        // Written as a subtraction so that it cannot overflow; body never exceeds the limit, so
        // the difference never wraps below zero.
        if (piece.size() > maxAnswerBytes - body.size()) throw std::runtime_error(std::string(sizeFailure));
        body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    };
    try {
        transport_->post(request, answer);
    } catch (const platform::HttpsFailure& failure) {
        throw std::runtime_error(failureText(failure));
    }
    if (status == 200) return json::parseObject(body);
    if (status == 429 || status == 503)
        throw RateLimited(retryDelaySeconds(headers, options_.clock() / ticksPerSecond));
    throw std::runtime_error("NWS observation unavailable");
}

// Sets `stopped` when cancelled between the two requests, and leaves the kept list as it was.
// Failures are thrown.
void Nws::lookUpStations(const Point& point, std::int64_t now, const std::atomic<bool>* cancel, bool& stopped) {
    const json::Value points =
        nwsGet(fmt::format("{}/points/{:.4f},{:.4f}", options_.baseAddress, point.latitude, point.longitude), cancel);
    // A missing address reads as empty here, and nwsGet then throws for it.
    const std::string stationsUrl = json::stringField(json::requireObject(points, "properties"), "observationStations");
    if (cancelled(cancel)) {
        stopped = true;
        return;
    }
    const json::Value answer = nwsGet(stationsUrl, cancel);
    const json::Value& features = json::requireArray(answer, "features");
    std::vector<Station> found;
    for (std::size_t i = 0; i < features.size(); ++i) {
        try {
            const json::Value& feature = json::objectAt(features, i);
            const std::string id = json::stringField(json::requireObject(feature, "properties"), "stationIdentifier");
            const json::Value& coordinates = json::requireArray(json::requireObject(feature, "geometry"), "coordinates");
            // GeoJSON puts longitude first, so [-97.5, 35.2] gives latitude 35.2 and longitude
            // -97.5.
            found.push_back({id, json::numberAt(coordinates, 1), json::numberAt(coordinates, 0)});
        } catch (const json::JsonError&) {
            // A bad entry is passed over.
        }
    }
    // The three members change together, and only after both answers were read, so a failed lookup
    // leaves the earlier list with its own place and time.
    stations_ = std::move(found);
    stationsLocation_ = point;
    stationsFetchedAt_ = now;
}

std::optional<Observation> Nws::fetchLatestObservation(const Point& point, const std::atomic<bool>* cancel) {
    if (cancelled(cancel)) return std::nullopt;
    const std::int64_t now = options_.clock();
    // Distance is measured from the point the list was looked up for, not from the last request,
    // so a slow drift still triggers a new lookup once it reaches 10 miles. The optional is tested
    // before it is dereferenced.
    const bool reuse = stationsLocation_ && distanceMiles(*stationsLocation_, point) < 10.0 &&
                       now - stationsFetchedAt_ <= 86400 * ticksPerSecond;
    if (!reuse) {
        bool stopped = false;
        try {
            lookUpStations(point, now, cancel, stopped);
        } catch (const std::exception&) {
            // A failure while `cancel` is set counts as the cancellation and gives no result;
            // otherwise it goes on to the caller, RateLimited included.
            if (cancelled(cancel)) return std::nullopt;
            throw;
        }
        if (stopped) return std::nullopt;
    }

    std::optional<Observation> fallback;
    // The indexes refer to stations_, which stays unchanged during the loop.
    for (const std::size_t index : nearestStations(stations_, point)) {
        if (cancelled(cancel)) return std::nullopt;
        const Station station = stations_[index];
        try {
            const json::Value answer =
                nwsGet(fmt::format("{}/stations/{}/observations/latest", options_.baseAddress, station.id), cancel);
            Observation observation =
                parseObservation(answer, point, {station.latitude, station.longitude}, station, options_.clock());
            if (!observation.isUsable(point, options_.clock())) continue;
            if (observation.temperatureF && observation.windMph) return observation;
            // Keeps the first usable but incomplete reading. If the first station lacks wind and
            // the second has both values, the second is returned; if none is complete, the first
            // is.
            if (!fallback) fallback = std::move(observation);
        } catch (const RateLimited&) {
            throw;
        } catch (const std::exception&) {
            if (cancelled(cancel)) return std::nullopt;
        }
    }
    // Empty when no station gave a usable reading, which looks the same to the caller as a
    // cancelled fetch.
    return fallback;
}

}  // namespace pole::weather
