/*
 * Chooses the position source for a capture from the settings, sharing the two sources it was
 * built with among the receivers it hands out.
 */
#include "Devices/GpsReceiver.h"

#include <stdexcept>
#include <utility>

namespace pole {

GpsReceivers::GpsReceivers(std::shared_ptr<platform::SerialPorts> ports,
                           std::shared_ptr<platform::LocationSource> location)
    : ports_(std::move(ports)), location_(std::move(location)) {
    // Tests the members, because the parameters have been moved from by now.
    if (!ports_ || !location_) throw std::invalid_argument("GPS receivers need serial ports and a location service.");
}

std::shared_ptr<GpsReceiver> GpsReceivers::receiverFor(const DeviceSettings& settings) const {
    if (settings.gpsAdvancedMode) return serialGpsReceiver(ports_, settings);
    return locationGpsReceiver(location_);
}

}  // namespace pole
