#pragma once

#include "Platform/SerialPort.h"

#include <chrono>
#include <string>

namespace pole {

struct PortProbeTiming {
    std::chrono::milliseconds window{1600};  // per candidate rate
    std::chrono::milliseconds readTimeout{100};
};

// The child side of the port scan: tries the requested rate, the port's own
// rate, then 9600, 4800, 115200, 38400, 19200 and 57600, and returns the
// first at which checksum-valid NMEA arrives, or 1 when none does or the
// port cannot be used. The port's settings are put back before it closes.
int probeSerialPort(platform::SerialPorts& ports, const std::string& port, unsigned requestedBaud,
                    const PortProbeTiming& timing = {});

// An exit status holds 8 bits, too few for a rate: 1 stands for nothing
// found and 10 + i for the i-th supported rate (1200 ... 921600).
int probeExitStatus(int probeResult);

// The rate an exit status stands for, 0 for any other status.
unsigned baudFromProbeExitStatus(int status);

}  // namespace pole
