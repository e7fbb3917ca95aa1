#pragma once

#include "Platform/SerialPort.h"

#include <filesystem>
#include <memory>

namespace pole::platform {

// Serial ports as terminal devices in a device folder, named by the COM
// table (ComPorts.h). A port is held with TIOCEXCL and an flock on the
// device, so a second open, also by root, is refused with EBUSY.
class TermiosSerialPorts : public SerialPorts {
public:
    explicit TermiosSerialPorts(std::filesystem::path deviceFolder);
    std::unique_ptr<SerialPort> open(const std::string& port) override;

private:
    std::filesystem::path deviceFolder_;
};

// The machine's serial ports, under the device folder (serialDeviceFolder).
std::shared_ptr<SerialPorts> systemSerialPorts();

}  // namespace pole::platform
