#pragma once

#include "Weather/Observation.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The texts made from observations. The grammar of a record's weather text
// (conditionText, replaceCondition, conditionsDiffer) is in
// Configuration/WeatherText.h.
namespace pole::weather {

// Sets the observation's `description`, `condition` and `windText` from the
// parts of the service's answer. Reads `windMph`, `station` and `observedAt`.
void observationPhrase(Observation& observation, std::optional<double> windDirection, std::string_view rawMessage,
                       std::string_view textDescription, const std::vector<PresentWeather>& presentWeather,
                       const std::vector<std::string>& cloudAmounts);

// The condition phrase a weather text names ("Light Rain", "Fog", ...), or
// empty; "clear" and "fair" read "Sunny" by daylight, else "Clear".
std::string presentWeatherPhrase(std::string text, bool daylight);

// The sun's centre above the horizon at the point at the time (ticks), in
// degrees, refraction left out: the NOAA solar position (declination and
// equation of time from the sun's apparent longitude).
double solarElevation(const Point& point, std::int64_t time);

// The elevation of the sun's centre at sunrise and sunset: the refraction
// at the horizon (34') and the sun's half-diameter (16') below it.
inline constexpr double sunriseElevation = -0.833;

// Whether the sun is up at the point at the time (ticks).
bool isDaylight(const Point& point, std::int64_t time);

// The record weather text: the condition part of `source`, then the
// observation's wind ("10mph-NW") and temperature ("45F") when it has them.
// Without an observation, or with an empty condition, the condition alone.
std::string composeText(std::string_view source, const Observation* observation);

}  // namespace pole::weather
