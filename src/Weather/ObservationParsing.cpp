/*
 * Picks the stations worth asking and turns a station's JSON answer into an Observation in °F, mph
 * and ticks. parseObservation reads the numbers through quantityValue, which hands value and unit
 * to convertUnit, and then passes the texts on to observationPhrase. A measurement that is
 * missing, in an unknown unit or out of range becomes an empty optional and does not fail the
 * whole answer. Exceptions from parseUtcTimestamp are not caught here and reach the caller.
 */
#include "Weather/ObservationParsing.h"

#include "Weather/ObservationText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

namespace pole::weather {
namespace {

bool isStationId(std::string_view id) {
    return id.size() >= 2 && id.size() <= 12 &&
           std::ranges::all_of(id, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

int number(std::string_view text, std::size_t at, std::size_t length) {
    return std::stoi(std::string(text.substr(at, length)));
}

}  // namespace

std::optional<double> convertUnit(double value, std::string_view unitCode, QuantityKind kind) {
    // With "wmoUnit:degC" the unit becomes degC, and a value of 20 gives 20 * 1.8 + 32 = 68.
    if (const std::size_t colon = unitCode.find(':'); colon != std::string_view::npos)
        unitCode.remove_prefix(colon + 1);
    if (!std::isfinite(value)) return std::nullopt;
    std::optional<double> result;
    // This range is the one for speed; the other kinds replace what differs. It applies after
    // conversion, so 200 m/s (about 447 mph) is refused.
    double low = 0.0;
    double high = 400.0;
    switch (kind) {
    case QuantityKind::Temperature:
        low = -200.0;
        high = 200.0;
        if (unitCode == "degC") result = value * 1.8 + 32.0;
        else if (unitCode == "K") result = (value - 273.15) * 1.8 + 32.0;
        else if (unitCode == "degF") result = value;
        break;
    case QuantityKind::Direction:
        high = 360.0;
        if (unitCode == "degree_(angle)") result = value;
        break;
    case QuantityKind::Speed:
        if (unitCode == "km_h-1") result = value * 0.621371192237;
        else if (unitCode == "m_s-1") result = value * 2.23693629205;
        else if (unitCode == "kt") result = value * 1.15077944802;
        else if (unitCode == "mi_h-1" || unitCode == "mph") result = value;
        break;
    }
    if (!result || !(*result >= low && *result <= high)) return std::nullopt;
    return result;
}

std::optional<double> quantityValue(const json::Value& object, std::string_view name, QuantityKind kind) {
    if (!object.is_object()) return std::nullopt;
    const auto quantity = object.find(name);
    if (quantity == object.end() || !quantity->is_object()) return std::nullopt;
    const auto value = quantity->find("value");
    // A null value is not a number, so it counts as not measured instead of as 0.
    if (value == quantity->end() || !value->is_number()) return std::nullopt;
    return convertUnit(value->get<double>(), json::stringField(*quantity, "unitCode"), kind);
}

std::optional<std::int64_t> parseUtcTimestamp(std::string_view text) {
    if (text.size() < 20) return std::nullopt;
    const std::string_view zone = text.substr(19);
    if (zone != "Z" && zone != "+00:00") return std::nullopt;
    using namespace std::chrono;
    const int y = number(text, 0, 4);
    const int m = number(text, 5, 2);
    const int d = number(text, 8, 2);
    // Checked before the casts below, because month and day take unsigned values; date.ok() then
    // refuses days the month lacks, such as February 30.
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    const year_month_day date{year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))};
    if (!date.ok()) return std::nullopt;
    const std::int64_t days = sys_days(date).time_since_epoch().count();
    // For 1970-01-02T00:01:00Z days is 1, and ((1 * 24 + 0) * 60 + 1) * 60 + 0 gives 86460
    // seconds.
    const std::int64_t seconds =
        ((days * 24 + number(text, 11, 2)) * 60 + number(text, 14, 2)) * 60 + number(text, 17, 2);
    return seconds * ticksPerSecond;
}

std::vector<std::size_t> nearestStations(const std::vector<Station>& stations, const Point& point) {
    std::vector<std::pair<double, std::size_t>> candidates;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const Station& station = stations[i];
        const Point at{station.latitude, station.longitude};
        if (!isValidLocation(at) || !isStationId(station.id)) continue;
        const double miles = distanceMiles(point, at);
        // A NaN distance fails this comparison, so the sort below never has to order one.
        if (miles <= 60.0) candidates.emplace_back(miles, i);
    }
    // Pairs compare by distance and then by index, which keeps equal distances in list order.
    // Stations at 12, 5, 70 and 5 miles give the indices 1, 3, 0.
    std::ranges::sort(candidates);
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < candidates.size() && i < 3; ++i) chosen.push_back(candidates[i].second);
    return chosen;
}

Observation parseObservation(const json::Value& answer, const Point& location, const Point& stationPoint,
                             const Station& station, std::int64_t now) {
    const json::Value& properties = json::requireObject(answer, "properties");
    Observation observation;
    observation.stationId = station.id;
    observation.station = stationPoint;
    observation.location = location;
    observation.fetchedAt = now;
    // A missing or differently formed timestamp becomes 0, the year 1970, which isUsable then
    // refuses as too old for a present-day clock.
    observation.observedAt = parseUtcTimestamp(json::stringField(properties, "timestamp")).value_or(0);
    observation.temperatureF = quantityValue(properties, "temperature", QuantityKind::Temperature);
    observation.windMph = quantityValue(properties, "windSpeed", QuantityKind::Speed);
    const std::optional<double> direction = quantityValue(properties, "windDirection", QuantityKind::Direction);

    std::vector<PresentWeather> present;
    // A list that is absent or not an array leaves the vector empty, which observationPhrase
    // accepts.
    if (const auto list = properties.find("presentWeather"); list != properties.end() && list->is_array()) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const json::Value& element = json::objectAt(*list, i);
            present.push_back({json::stringField(element, "weather"), json::stringField(element, "modifier"),
                               json::stringField(element, "intensity")});
        }
    }
    std::vector<std::string> amounts;
    if (const auto layers = properties.find("cloudLayers"); layers != properties.end() && layers->is_array()) {
        for (std::size_t i = 0; i < layers->size(); ++i)
            amounts.push_back(json::stringField(json::objectAt(*layers, i), "amount"));
    }
    // Has to come last: it reads windMph, station and observedAt from the observation filled in
    // above.
    observationPhrase(observation, direction, json::stringField(properties, "rawMessage"),
                      json::stringField(properties, "textDescription"), present, amounts);
    return observation;
}

}  // namespace pole::weather
