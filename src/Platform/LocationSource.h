#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

class QGeoPositionInfoSource;
class QObject;

namespace pole::platform {

// How the location service says it found a position.
enum class LocationMethod { Unknown, Cellular, Satellite, WiFi, IpAddress, Default, Obfuscated };

// One position from the location service.
struct LocationFix {
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
    std::optional<double> accuracyMeters;
    std::int64_t timestampMillis = 0;  // since the Unix epoch, UTC
    LocationMethod method = LocationMethod::Unknown;
};

// A failure of the location service; what() is the sentence to show.
class LocationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The request was cancelled by its caller.
class LocationCancelled : public LocationError {
public:
    LocationCancelled() : LocationError("The location request was cancelled.") {}
};

// How far clocks may disagree about a position's time: a position stamped
// up to this much before a request still counts as fresh for it.
inline constexpr std::int64_t locationClockToleranceMillis = 2000;

inline constexpr const char* locationDeniedText = "Location permission is unavailable or denied.";
inline constexpr const char* locationTimeoutText = "The location service timed out without finding a position.";
inline constexpr const char* locationUnavailableText = "The location service is unavailable on this system.";

// One pending position request. Cancelling ends it with LocationCancelled
// unless it has already ended.
class LocationRequest {
public:
    virtual ~LocationRequest() = default;
    virtual void cancel() = 0;
};

// The system's location service. requestPosition asks for one fresh
// position (none stamped before the request, within the clock tolerance;
// without one in time the request fails with the time-out text); exactly
// one of the callbacks runs, later, on the calling
// thread's event loop: onFix with the position, or onError with a
// LocationError (LocationDenied text, time-out, no service, cancelled).
class LocationSource {
public:
    virtual ~LocationSource() = default;
    using FixHandler = std::function<void(LocationFix)>;
    using ErrorHandler = std::function<void(std::exception_ptr)>;
    virtual std::shared_ptr<LocationRequest> requestPosition(std::chrono::milliseconds timeout, FixHandler onFix,
                                                             ErrorHandler onError) = 0;
};

// Makes the Qt position source one request asks; null when there is none.
using PositionSourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

// Whether a source's service can be reached at all: Qt reports a service
// it cannot reach as refused access.
using ServiceReachable = std::function<bool(const QGeoPositionInfoSource&)>;

// The location service through Qt Positioning: the system's default
// source unless a factory is given (tests replay an NMEA log). Needs a
// running QCoreApplication.
std::shared_ptr<LocationSource> qtLocationSource(PositionSourceFactory factory = {}, ServiceReachable reachable = {});

}  // namespace pole::platform
