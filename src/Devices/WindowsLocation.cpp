/*
 * Turns the answer of a location source into a GpsReading. acquireLocation stores the converted
 * position in the caller's object and then calls done, so the reading is in place when done gets
 * null. The returned wrapper shares a flag with the position callback, which lets a cancel
 * override an answer that is already on its way.
 */
#include "Devices/WindowsLocation.h"

#include <utility>

namespace pole {
namespace {

// The switch has no default label, so compilers can warn about a method that is not handled; a
// value outside the enum ends as LocationUnknown too.
GpsPositionSource sourceOf(platform::LocationMethod method) {
    using platform::LocationMethod;
    switch (method) {
    case LocationMethod::Cellular: return GpsPositionSource::LocationCellular;
    case LocationMethod::Satellite: return GpsPositionSource::LocationSatellite;
    case LocationMethod::WiFi: return GpsPositionSource::LocationWifi;
    case LocationMethod::IpAddress: return GpsPositionSource::LocationIpAddress;
    case LocationMethod::Default: return GpsPositionSource::LocationDefault;
    case LocationMethod::Obfuscated: return GpsPositionSource::LocationObfuscated;
    case LocationMethod::Unknown: break;
    }
    return GpsPositionSource::LocationUnknown;
}

// C++ division cuts toward zero, which would move times before 1970 forward: -1500 / 1000 gives
// -1, and the correction makes it -2. Exact multiples such as -2000 need none.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

}  // namespace

GpsReading toGpsReading(const platform::LocationFix& fix) {
    GpsReading reading;
    reading.latitude = fix.latitude;
    reading.longitude = fix.longitude;
    reading.horizontalAccuracy = fix.accuracyMeters;
    reading.positionSource = static_cast<std::int32_t>(sourceOf(fix.method));
    reading.dateTimeUtc = formatUtcTimestamp(floorDiv(fix.timestampMillis, 1000));
    return reading;
}

std::shared_ptr<platform::LocationRequest> acquireLocation(platform::LocationSource& source,
                                                           std::shared_ptr<std::optional<GpsReading>> out,
                                                           std::function<void(std::exception_ptr)> done) {
    auto cancelled = std::make_shared<bool>(false);
    auto request = source.requestPosition(
        locationTimeout,
        [out, done, cancelled](platform::LocationFix fix) {
            if (*cancelled) {
                done(std::make_exception_ptr(platform::LocationCancelled()));
                return;
            }
            std::exception_ptr failure;
            // A failed conversion is reported through done instead of escaping into the source's
            // callback.
            try {
                *out = toGpsReading(fix);
            } catch (...) {
                failure = std::current_exception();
            }
            done(failure);
        },
        [done](std::exception_ptr failure) { done(failure); });
    // A cancel that comes after the service has answered, but before the
    // answer was delivered, still wins.
    class Cancelling : public platform::LocationRequest {
    public:
        Cancelling(std::shared_ptr<platform::LocationRequest> inner, std::shared_ptr<bool> cancelled)
            : inner_(std::move(inner)), cancelled_(std::move(cancelled)) {}
        void cancel() override {
            *cancelled_ = true;
            // The flag is already set here, so a position delivered from inside this call counts
            // as cancelled as well.
            inner_->cancel();
        }

    private:
        std::shared_ptr<platform::LocationRequest> inner_;
        std::shared_ptr<bool> cancelled_;
    };
    return std::make_shared<Cancelling>(std::move(request), std::move(cancelled));
}

}  // namespace pole
