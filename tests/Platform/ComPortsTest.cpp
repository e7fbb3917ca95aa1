#include "Platform/ComPorts.h"

#include <gtest/gtest.h>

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

}  // namespace
