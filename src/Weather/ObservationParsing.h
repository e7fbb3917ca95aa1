#pragma once

#include "Weather/Json.h"
#include "Weather/Observation.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The weather service's answers read into our types.
namespace pole::weather {

enum class QuantityKind { Temperature, Speed, Direction };

// A value in the service's unit converted to °F, mph or degrees; nothing for
// an unknown unit (an "xxx:" prefix is dropped first) or a value out of
// range (|°F| <= 200, 0-400 mph, 0-360 degrees).
std::optional<double> convertUnit(double value, std::string_view unitCode, QuantityKind kind);

// The member `name` as {"value": number, "unitCode": text}, converted.
std::optional<double> quantityValue(const json::Value& object, std::string_view name, QuantityKind kind);

// "YYYY-MM-DDThh:mm:ss" followed by "Z" or "+00:00", in ticks; nothing for
// any other form or an impossible date. Digits that do not convert throw
// (std::invalid_argument, std::out_of_range).
std::optional<std::int64_t> parseUtcTimestamp(std::string_view text);

// Up to three stations within 60 miles of the point, nearest first (equal
// distances in list order), as indices into the list; stations with a bad
// position or an id other than 2-12 of A-Z and 0-9 are never chosen.
std::vector<std::size_t> nearestStations(const std::vector<Station>& stations, const Point& point);

// The latest-observation answer of a station as an observation fetched for
// `location` now.
Observation parseObservation(const json::Value& answer, const Point& location, const Point& stationPoint,
                             const Station& station, std::int64_t now);

}  // namespace pole::weather
