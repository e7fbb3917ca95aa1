#pragma once

#include "Configuration/DeviceSettings.h"
#include "Devices/GpsPortScan.h"
#include "Platform/SerialPort.h"

#include <functional>
#include <memory>

namespace pole {

// What the settings' GPS actions (port scan, GPS test) work with: the
// serial ports and the scan's helper program (the device folder's ports and
// this program unless tests say otherwise), and how the settings screen
// takes a chosen port: `applySettings` saves and puts a settings copy in
// force, `showSettings` rebuilds the handheld settings screen.
struct GpsSettingsActions {
    std::shared_ptr<platform::SerialPorts> serialPorts;
    GpsPortScanSetup scanSetup;
    std::function<void(DeviceSettings)> applySettings;
    std::function<void()> showSettings;
};

}  // namespace pole
