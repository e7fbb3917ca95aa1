#pragma once

#include <array>
#include <string>

namespace pole {

// "COM" followed by 1 to 5 digits, the first not "0"; case-sensitive.
bool isValidComPort(const std::string& port);

inline constexpr std::array<unsigned, 11> supportedBaudRates = {1200,   2400,   4800,   9600,   19200, 38400,
                                                                57600, 115200, 230400, 460800, 921600};

bool isSupportedBaudRate(unsigned baud);

// Sort order of valid port names: by the number after "COM".
bool compareComPorts(const std::string& a, const std::string& b);

}  // namespace pole
