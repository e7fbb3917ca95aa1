#pragma once

#include "Configuration/DeviceSettings.h"
#include "Devices/GpsMonitor.h"
#include "Platform/LocationSource.h"
#include "Platform/SerialPort.h"
#include "Records/GpsReading.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pole {

// Where a capture takes its positions from: a serial NMEA receiver or the
// system's location service. Used on the UI thread.
class GpsReceiver {
public:
    // Exactly one of the two is set.
    using Done = std::function<void(std::optional<GpsReading> reading, std::exception_ptr failure)>;

    virtual ~GpsReceiver() = default;

    // Whom a capture asks, in words: "the system location service".
    virtual std::string description() const = 0;

    // Starts listening, when the receiver listens at all. Throws only when
    // no thread can be made; other failures show in the live state.
    virtual void start() = 0;
    // Asks everything started to stop; does not wait.
    virtual void requestStop() = 0;
    // Something started still holds a thread or a port.
    virtual bool isRunning() const = 0;
    // Waits until every port is released.
    virtual void stop() = 0;

    // What a listening receiver hears; none from a service asked once per position.
    virtual std::optional<GpsMonitorState> liveState() const = 0;

    // How long one acquisition may wait; zero when it answers at once.
    virtual std::chrono::milliseconds acquireTimeout() const = 0;

    // Takes one position. `done` runs once on the UI thread, perhaps before
    // this returns: with the reading, or with a std::runtime_error whose
    // text is the sentence to show (which source was asked and why it gave
    // nothing), or platform::LocationCancelled after a cancel. The request
    // returned, when there is one, cancels a pending acquisition.
    virtual std::shared_ptr<platform::LocationRequest> acquire(Done done) = 0;
};

// The serial receiver on `settings.gpsComPort` read through a GpsMonitor.
std::shared_ptr<GpsReceiver> serialGpsReceiver(std::shared_ptr<platform::SerialPorts> ports,
                                               const DeviceSettings& settings);
// One fresh position of the location service per acquisition.
std::shared_ptr<GpsReceiver> locationGpsReceiver(std::shared_ptr<platform::LocationSource> source);

// The receiver the settings ask for, from the machine's serial ports and
// location service.
class GpsReceivers {
public:
    // Throws std::invalid_argument when either is missing.
    GpsReceivers(std::shared_ptr<platform::SerialPorts> ports, std::shared_ptr<platform::LocationSource> location);

    // The serial receiver on GpsComPort when GpsAdvancedMode is on, else
    // the location service.
    std::shared_ptr<GpsReceiver> receiverFor(const DeviceSettings& settings) const;

private:
    std::shared_ptr<platform::SerialPorts> ports_;
    std::shared_ptr<platform::LocationSource> location_;
};

}  // namespace pole
