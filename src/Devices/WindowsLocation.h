#pragma once

#include "Platform/LocationSource.h"
#include "Records/GpsReading.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pole {

// How long the location service may search for one position.
inline constexpr std::chrono::milliseconds locationTimeout{30000};

// The reading of one position of the location service: position source
// from the service's method (6 when unknown), time cut to whole seconds.
GpsReading toGpsReading(const platform::LocationFix& fix);

// Asks the location service for one fresh position. `done` runs once on
// the event loop: with null after `out` has received the reading, or with
// the failure (platform::LocationError, LocationCancelled after a cancel);
// `out` is then left as it was. The returned request cancels it.
std::shared_ptr<platform::LocationRequest> acquireLocation(platform::LocationSource& source,
                                                           std::shared_ptr<std::optional<GpsReading>> out,
                                                           std::function<void(std::exception_ptr)> done);

}  // namespace pole
