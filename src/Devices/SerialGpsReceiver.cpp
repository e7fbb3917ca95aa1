/*
 * Answers GPS captures from a monitor that listens on a serial port. Starting, stopping and the
 * state queries pass straight to the GpsMonitor, while acquire takes one snapshot of its state and
 * answers on the spot, either with a fresh fix or with a sentence that says why there is none.
 * Since acquire does not wait, the monitor must have heard a fix before the capture asks.
 */
#include "Devices/GpsFreshness.h"
#include "Devices/GpsReceiver.h"

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace pole {
namespace {

constexpr const char* noFixText = "No recent valid fix. Previous coordinates retained.";

// Takes an errno value; a code without a phrase of its own keeps its number, so 5 gives "system
// error 5".
std::string openFailureWords(int error) {
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return "no such port on this machine";
    case EBUSY: return "another program is using it";
    case EACCES:
    case EPERM: return "no permission to use it";
    case ENOTTY: return "it is not a serial port";
    default: return "system error " + std::to_string(error);
    }
}

// Why the monitor's state holds no fix a capture may take.
std::string noFixReason(const GpsMonitorState& state, const std::string& port) {
    const std::string receiver = "the serial receiver on " + port;
    const std::string stopped = "Stopped: ";
    // The first match wins, so an open error is named even when no bytes came either, and the last
    // sentence is reached only while data is recent.
    if (state.openError != 0)
        return "The serial port " + port + " could not be opened: " + openFailureWords(state.openError) + ".";
    // A status of "Stopped: x" contributes only "x", since the sentence already says that the
    // receiver stopped.
    if (!state.running && state.status.starts_with(stopped))
        return "The serial receiver on " + port + " stopped: " + state.status.substr(stopped.size());
    if (state.bytesReceived == 0) return "No data has come from " + receiver + ".";
    if (!hasRecentData(state.lastDataTime, steadyNowNanos())) return "No data has come from " + receiver + " for 5 seconds.";
    return "The serial receiver on " + port + " sends data but has no position fix.";
}

class SerialGpsReceiver : public GpsReceiver {
public:
    SerialGpsReceiver(std::shared_ptr<platform::SerialPorts> ports, const DeviceSettings& settings)
        : monitor_(std::make_shared<GpsMonitor>(std::move(ports))),
          port_(settings.gpsComPort),
          baud_(settings.gpsBaudRate),
          uereMeters_(settings.gpsUereMeters) {}

    std::string description() const override { return "the serial receiver on " + port_; }
    void start() override { monitor_->start(port_, baud_, uereMeters_); }
    void requestStop() override { monitor_->requestStop(); }
    bool isRunning() const override { return monitor_->isRunning(); }
    void stop() override { monitor_->stop(); }
    std::optional<GpsMonitorState> liveState() const override { return monitor_->state(); }
    // Zero tells the capture view that there is nothing to wait for, so it shows no countdown.
    std::chrono::milliseconds acquireTimeout() const override { return std::chrono::milliseconds(0); }

    // Takes what the receiver last heard; never waits for the port.
    std::shared_ptr<platform::LocationRequest> acquire(Done done) override {
        // One copy serves both the freshness test and the reason, so data arriving in between
        // cannot make the two disagree.
        const GpsMonitorState state = monitor_->state();
        std::optional<GpsReading> fix = freshFixOf(state, wholeSecondsNowMillis(), steadyNowNanos());
        if (!fix) {
            // The callback runs before acquire returns, and the null result means that no request
            // is left to cancel.
            done(std::nullopt, std::make_exception_ptr(
                                   std::runtime_error(std::string(noFixText) + " " + noFixReason(state, port_))));
            return nullptr;
        }
        fix->sourceDetail = port_;
        done(std::move(fix), nullptr);
        return nullptr;
    }

private:
    std::shared_ptr<GpsMonitor> monitor_;
    std::string port_;
    unsigned baud_;
    double uereMeters_;
};

}  // namespace

std::shared_ptr<GpsReceiver> serialGpsReceiver(std::shared_ptr<platform::SerialPorts> ports,
                                               const DeviceSettings& settings) {
    return std::make_shared<SerialGpsReceiver>(std::move(ports), settings);
}

}  // namespace pole
