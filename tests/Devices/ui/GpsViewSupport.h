#pragma once

#include "Configuration/DeviceSettings.h"

#include <string>

namespace norv::test {

// Settings of a serial receiver on `port` at 4800 baud in the given mode.
inline pole::DeviceSettings serialGpsSettings(const std::string& port, const std::string& mode = "Tablet") {
    pole::DeviceSettings settings;
    settings.mode = mode;
    settings.gpsEnabled = true;
    settings.gpsAdvancedMode = true;
    settings.gpsComPort = port;
    settings.gpsBaudRate = 4800;
    return settings;
}

// One second of a receiver with a 3D fix at the current time: GGA, RMC,
// GSA (satellites 12 and 5 used), GSV with 12 at the zenith, 5 without
// azimuth and 20 on the east horizon, and GST giving `accuracy` metres.
std::string receiverSecond(double accuracy);

}  // namespace norv::test
