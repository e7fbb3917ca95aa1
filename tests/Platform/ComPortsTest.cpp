#include "Platform/ComPorts.h"

#include "TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

TEST(ComPorts, ValidNames) {
    struct Case {
        const char* port;
        bool valid;
    };
    const Case cases[] = {
        {"COM1", true},   {"COM99999", true}, {"COM100000", false}, {"COM0", false}, {"COM01", false},
        {"com1", false},  {"COM", false},     {"COM1 ", false},     {" COM1", false}, {"COMX", false},
        {"COM-1", false}, {"", false},        {"LPT1", false},      {"COM12a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::isValidComPort(c.port), c.valid) << c.port;
}

TEST(ComPorts, SupportedBaudRates) {
    for (unsigned baud : pole::supportedBaudRates) EXPECT_TRUE(pole::isSupportedBaudRate(baud)) << baud;
    for (unsigned baud : {0u, 300u, 600u, 4801u, 14400u, 1000000u}) EXPECT_FALSE(pole::isSupportedBaudRate(baud)) << baud;
}

TEST(ComPorts, SortByNumber) {
    EXPECT_TRUE(pole::compareComPorts("COM2", "COM10"));
    EXPECT_FALSE(pole::compareComPorts("COM10", "COM2"));
    EXPECT_FALSE(pole::compareComPorts("COM3", "COM3"));
}

TEST(ComPorts, DeviceTable) {
    struct Case {
        const char* port;
        const char* device;
    };
    const Case mapped[] = {
        {"COM1", "ttyS0"},      {"COM99", "ttyS98"},    {"COM100", "ttyUSB0"},  {"COM199", "ttyUSB99"},
        {"COM200", "ttyACM0"},  {"COM250", "ttyACM50"}, {"COM299", "ttyACM99"}, {"COM300", "rfcomm0"},
        {"COM399", "rfcomm99"},
    };
    for (const auto& c : mapped) {
        EXPECT_EQ(pole::comPortDevice(c.port), c.device) << c.port;
        EXPECT_EQ(pole::comPortOfDevice(c.device), c.port) << c.device;
    }
    // Only the port number makes a node name; nothing else reaches a path.
    for (const char* port : {"COM400", "COM99999", "COM0", "com5", "COM5/../sda", "../COM5", "/dev/sda", ""}) {
        EXPECT_EQ(pole::comPortDevice(port), "") << port;
    }
    for (const char* device : {"ttyS99", "ttyUSB100", "ttyS01", "ttyS", "ttyUSB0x", "tty0", "sda", "ttyACM-1"}) {
        EXPECT_EQ(pole::comPortOfDevice(device), "") << device;
    }
}

TEST(ComPorts, ListsPresentDevicesByNumber) {
    norv::test::TempDir dir;
    const fs::path devices = dir / "dev";
    const fs::path ttyClass = dir / "class";
    fs::create_directories(devices);
    for (const char* name : {"ttyUSB12", "ttyACM0", "ttyUSB0", "ttyS4", "ttyS5", "ttyS6", "rfcomm1", "console"}) {
        fs::create_symlink("/dev/null", devices / name);
    }
    norv::test::writeFile(devices / "ttyUSB3", "a plain file is no device");
    fs::create_directory(devices / "ttyACM7");
    // ttyS4 has a UART behind it, ttyS5 is an empty slot, ttyS6 is unknown.
    fs::create_directories(ttyClass / "ttyS4");
    fs::create_directories(ttyClass / "ttyS5");
    norv::test::writeFile(ttyClass / "ttyS4" / "type", "4\n");
    norv::test::writeFile(ttyClass / "ttyS5" / "type", "0\n");

    EXPECT_EQ(pole::listComPorts({devices, ttyClass}),
              (std::vector<std::string>{"COM5", "COM100", "COM112", "COM200", "COM301"}));

    const fs::path empty = dir / "empty";
    fs::create_directory(empty);
    const std::vector<std::string> fallback{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"};
    EXPECT_EQ(pole::listComPorts({empty, ttyClass}), fallback);
    EXPECT_EQ(pole::listComPorts({dir / "missing", ttyClass}), fallback);
}

TEST(ComPorts, DeviceFolderFromEnvironment) {
    struct Case {
        const char* value;  // nullptr: unset
        const char* folder;
    };
    const Case cases[] = {{nullptr, "/dev"}, {"", "/dev"}, {"relative/dev", "/dev"}, {"/tmp/devices", "/tmp/devices"}};
    for (const auto& c : cases) {
        norv::test::ScopedEnv folder(pole::deviceFolderVariable, c.value);
        EXPECT_EQ(pole::serialDeviceFolder(), fs::path(c.folder)) << (c.value ? c.value : "(unset)");
    }
}

}  // namespace
