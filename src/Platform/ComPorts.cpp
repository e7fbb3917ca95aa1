#include "Platform/ComPorts.h"

#include <algorithm>

namespace pole {

bool isValidComPort(const std::string& port) {
    if (port.size() < 4 || port.size() > 8 || port.compare(0, 3, "COM") != 0 || port[3] == '0') return false;
    return std::all_of(port.begin() + 3, port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isSupportedBaudRate(unsigned baud) {
    return std::find(supportedBaudRates.begin(), supportedBaudRates.end(), baud) != supportedBaudRates.end();
}

bool compareComPorts(const std::string& a, const std::string& b) { return std::stoi(a.substr(3)) < std::stoi(b.substr(3)); }

}  // namespace pole
