/*
 * Translates between COM port names and Linux device nodes and lists the ports present. Both
 * directions use the table deviceRanges, so a name made by one is understood by the other.
 * listComPorts names each node in the device folder, drops those that are not usable serial
 * devices and sorts the rest.
 */
#include "Platform/ComPorts.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace pole {
namespace {

// Both ends are included. The node's own number is the port number less firstPort, so lastPort -
// firstPort is the highest node number.
struct DeviceRange {
    std::string_view prefix;
    unsigned firstPort;
    unsigned lastPort;
};

// COM number ranges and the node names they map to.
constexpr std::array<DeviceRange, 4> deviceRanges = {{
    {"ttyS", 1, 99},
    {"ttyUSB", 100, 199},
    {"ttyACM", 200, 299},
    {"rfcomm", 300, 399},
}};

// Digits without a leading zero (a lone "0" allowed).
bool parseNumber(std::string_view text, unsigned& value) {
    // Refusing leading zeros gives each number one spelling, so "ttyS01" does not become a second
    // name for COM2. from_chars takes no sign for unsigned values and reports overflow, and the
    // end test refuses trailing characters.
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// True when the kernel reports a UART type other than "unknown" (0).
bool hasUart(const std::filesystem::path& ttyClass, const std::string& device) {
    std::ifstream in(ttyClass / device / "type");
    std::string text;
    if (!(in >> text)) return false;
    unsigned type = 0;
    return parseNumber(text, type) && type != 0;
}

// stat follows links, so a link to a serial device counts as the device.
bool isCharacterDevice(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

}  // namespace

bool isValidComPort(const std::string& port) {
    if (port.size() < 4 || port.size() > 8 || port.compare(0, 3, "COM") != 0 || port[3] == '0') return false;
    return std::all_of(port.begin() + 3, port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isSupportedBaudRate(unsigned baud) {
    return std::find(supportedBaudRates.begin(), supportedBaudRates.end(), baud) != supportedBaudRates.end();
}

// Both names must have passed isValidComPort or come from comPortOfDevice, as stoi throws on a
// missing number. Comparing numbers puts COM9 before COM10, which text order would not.
bool compareComPorts(const std::string& a, const std::string& b) { return std::stoi(a.substr(3)) < std::stoi(b.substr(3)); }

std::string comPortDevice(const std::string& port) {
    unsigned number = 0;
    if (!isValidComPort(port) || !parseNumber(std::string_view(port).substr(3), number)) return {};
    for (const DeviceRange& range : deviceRanges) {
        // COM105 falls in 100 to 199 and gives ttyUSB5. A valid name above COM399 matches no range
        // and gives an empty text.
        if (number >= range.firstPort && number <= range.lastPort) {
            return std::string(range.prefix) + std::to_string(number - range.firstPort);
        }
    }
    return {};
}

std::string comPortOfDevice(std::string_view device) {
    for (const DeviceRange& range : deviceRanges) {
        if (!device.starts_with(range.prefix)) continue;
        unsigned index = 0;
        if (!parseNumber(device.substr(range.prefix.size()), index)) return {};
        // ttyS98 is index 98 and gives COM99; ttyS99 is refused, since it would become COM100, the
        // name of ttyUSB0.
        if (index > range.lastPort - range.firstPort) return {};
        return "COM" + std::to_string(range.firstPort + index);
    }
    return {};
}

std::filesystem::path serialDeviceFolder() {
    const char* value = std::getenv(deviceFolderVariable);
    if (value && *value && std::filesystem::path(value).is_absolute()) return value;
    return "/dev";
}

std::vector<std::string> listComPorts(const ComPortFolders& folders) {
    std::vector<std::string> ports;
    std::error_code error;
    // An unreadable folder or a failed step ends the loop without throwing, and the ports found so
    // far are kept.
    for (std::filesystem::directory_iterator it(folders.devices, error), end; !error && it != end; it.increment(error)) {
        const std::string device = it->path().filename().string();
        std::string port = comPortOfDevice(device);
        if (port.empty() || !isCharacterDevice(it->path())) continue;
        if (device.starts_with("ttyS") && !hasUart(folders.ttyClass, device)) continue;
        ports.push_back(std::move(port));
    }
    if (ports.empty()) {
        for (int n = 1; n <= 9; ++n) ports.push_back("COM" + std::to_string(n));
    }
    std::sort(ports.begin(), ports.end(), compareComPorts);
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

}  // namespace pole
