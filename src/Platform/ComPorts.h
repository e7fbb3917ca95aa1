#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// "COM" followed by 1 to 5 digits, the first not "0"; case-sensitive.
bool isValidComPort(const std::string& port);

inline constexpr std::array<unsigned, 11> supportedBaudRates = {1200,   2400,   4800,   9600,   19200, 38400,
                                                                57600, 115200, 230400, 460800, 921600};

bool isSupportedBaudRate(unsigned baud);

// Sort order of valid port names: by the number after "COM".
bool compareComPorts(const std::string& a, const std::string& b);

// The device node that stands for a COM port: COM1-COM99 are ttyS0-ttyS98,
// COM100-COM199 ttyUSB0-ttyUSB99, COM200-COM299 ttyACM0-ttyACM99 and
// COM300-COM399 rfcomm0-rfcomm99. Empty for every other text, so a node name
// is only ever made from the port number.
std::string comPortDevice(const std::string& port);

// The COM name of a device node name, or empty when the table has none.
std::string comPortOfDevice(std::string_view device);

// Where serial devices are found: the device folder (entries may be links)
// and the kernel's tty class folder, which tells a UART from an empty ttyS
// slot.
struct ComPortFolders {
    std::filesystem::path devices = "/dev";
    std::filesystem::path ttyClass = "/sys/class/tty";
};

// Names the environment variable that replaces the device folder ("/dev"),
// for receivers on pseudo-terminals.
inline constexpr const char* deviceFolderVariable = "NORV_DEVICE_DIR";

// The device folder in force: the variable's value when it is an absolute
// path, else "/dev".
std::filesystem::path serialDeviceFolder();

// The COM ports whose character devices are present, ttyS ones only when
// the kernel found a UART behind them; "COM1" to "COM9" when there is none.
// Sorted by number, without repeats.
std::vector<std::string> listComPorts(const ComPortFolders& folders = {});

}  // namespace pole
