#pragma once

#include "Weather/Observation.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pole::weather {

inline constexpr const char* observationCacheName = "weather-observation.cache";

// The cache file's one line: version 1, the station id, the station's and
// the location's coordinates, the observed and fetched times in whole
// seconds, the temperature and wind each as a presence flag and a number,
// and the wind text, description and condition quoted.
std::string observationCacheLine(const Observation& observation);

// The cached observation, when the file holds a well-formed line whose
// values are in range and whose observation is at most two hours old (and
// at most 5 minutes ahead of `now`) and says something. Never throws for
// the file's content.
std::optional<Observation> readObservationCache(const std::filesystem::path& path, std::int64_t now = nowTicks());

// Replaces the file crash-safely: written beside it, flushed, moved over it.
// Throws std::runtime_error.
void writeObservationCache(const std::filesystem::path& path, const Observation& observation);

}  // namespace pole::weather
