/*
 * Adapts the location service to the GpsReceiver interface. It never listens between requests, so
 * starting and stopping do nothing and there is no live state; each acquire is a separate request
 * whose outcome is turned into the reading or the failure that `done` expects.
 */
#include "Devices/GpsReceiver.h"
#include "Devices/WindowsLocation.h"

#include <stdexcept>
#include <utility>

namespace pole {
namespace {

class LocationGpsReceiver : public GpsReceiver {
public:
    explicit LocationGpsReceiver(std::shared_ptr<platform::LocationSource> source) : source_(std::move(source)) {}

    std::string description() const override { return "the system location service"; }
    void start() override {}
    void requestStop() override {}
    bool isRunning() const override { return false; }
    void stop() override {}
    std::optional<GpsMonitorState> liveState() const override { return std::nullopt; }
    std::chrono::milliseconds acquireTimeout() const override { return locationTimeout; }

    std::shared_ptr<platform::LocationRequest> acquire(Done done) override {
        // The callback shares ownership of this slot, so it outlives acquire() when the answer
        // comes later.
        auto out = std::make_shared<std::optional<GpsReading>>();
        return acquireLocation(*source_, out, [out, done = std::move(done)](std::exception_ptr failure) {
            // Success without a reading becomes a failure, which keeps the rule that `done` gets
            // exactly one of the two.
            if (!failure && !*out)
                failure = std::make_exception_ptr(
                    std::runtime_error("No location was returned. Previous coordinates retained."));
            if (!failure) {
                done(std::move(*out), nullptr);
                return;
            }
            try {
                std::rethrow_exception(failure);
            } catch (const platform::LocationCancelled&) {
                // Passed on unchanged so that the caller can tell a cancel from an error.
                done(std::nullopt, failure);
            } catch (const platform::LocationError& e) {
                done(std::nullopt, std::make_exception_ptr(std::runtime_error(
                                       std::string("GPS unavailable. Previous coordinates retained. ") + e.what())));
            } catch (...) {
                // Already fit to pass on, such as the "No location was returned" error made above.
                done(std::nullopt, failure);
            }
        });
    }

private:
    std::shared_ptr<platform::LocationSource> source_;
};

}  // namespace

std::shared_ptr<GpsReceiver> locationGpsReceiver(std::shared_ptr<platform::LocationSource> source) {
    return std::make_shared<LocationGpsReceiver>(std::move(source));
}

}  // namespace pole
