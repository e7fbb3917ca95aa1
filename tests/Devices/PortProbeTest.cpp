/*
 * Checks the search for a receiver's baud rate on one serial port and the exit status that carries
 * the result out of a probe process. Most tests call the probe on fake ports, which record the
 * rates set on them. The last one starts the program itself against a pseudo-terminal, so
 * arguments, device lookup and exit status are tested together.
 */
#include "Devices/PortProbe.h"

#include "FakeSerialPorts.h"
#include "NmeaCapture.h"
#include "Platform/ComPorts.h"
#include "Platform/KnownFolders.h"
#include "PtyReceiver.h"
#include "TestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using norv::test::FakeLine;
using norv::test::FakeSerialPorts;
using norv::test::nmea::noFixGga;

// A rate is sent as 10 plus its index in the table, since an exit status is too small for the rate
// itself. Any other result becomes 1, and a status outside the table reads back as 0.
TEST(PortProbe, ExitStatusCarriesTheRate) {
    for (std::size_t i = 0; i < pole::supportedBaudRates.size(); ++i) {
        const unsigned rate = pole::supportedBaudRates[i];
        EXPECT_EQ(pole::probeExitStatus(static_cast<int>(rate)), 10 + static_cast<int>(i)) << rate;
        EXPECT_EQ(pole::baudFromProbeExitStatus(10 + static_cast<int>(i)), rate);
    }
    for (int result : {1, 0, -1, 4801, 14400}) EXPECT_EQ(pole::probeExitStatus(result), 1) << result;
    for (int status : {0, 1, 2, 9, 21, 127, 128, 192, 255}) EXPECT_EQ(pole::baudFromProbeExitStatus(status), 0u) << status;
}

TEST(PortProbe, TriesRatesInItsOrderAndPutsTheLineBack) {
    struct Case {
        unsigned current;
        unsigned requested;
        unsigned answerRate;
        std::vector<unsigned> tried;
        int result;
    };
    // The requested rate goes first, then the line's current one, then the rest without repeats. A
    // current rate of 0 is left out.
    const Case cases[] = {
        {9600, 4800, 38400, {4800, 9600, 115200, 38400}, 38400},
        {9600, 4800, 0, {4800, 9600, 115200, 38400, 19200, 57600}, 1},
        {2400, 14400, 2400, {2400}, 2400},  // an unsupported request is left out
        {0, 57600, 57600, {57600}, 57600},
    };
    for (const auto& c : cases) {
        FakeSerialPorts ports;
        ports.add("COM7", FakeLine{.rate = c.current, .answerRate = c.answerRate, .answer = noFixGga});
        EXPECT_EQ(pole::probeSerialPort(ports, "COM7", c.requested, {30ms, 5ms}), c.result) << c.answerRate;
        EXPECT_EQ(ports.configured("COM7"), c.tried) << c.answerRate;
        // The old rate must return after success and failure alike.
        EXPECT_EQ(ports.rate("COM7"), c.current);
        EXPECT_FALSE(ports.isOpen("COM7"));
    }
}

TEST(PortProbe, PortsThatCannotBeUsedFindNothing) {
    FakeSerialPorts ports;
    ports.add("COM7", FakeLine{.openError = EBUSY});
    ports.add("COM8", FakeLine{.answerRate = 9600, .answer = noFixGga, .readError = EIO});
    ports.add("COM9", FakeLine{.rate = 9600, .answerRate = 9600, .answer = noFixGga});
    EXPECT_EQ(pole::probeSerialPort(ports, "COM7", 9600, {30ms, 5ms}), 1);
    EXPECT_EQ(pole::probeSerialPort(ports, "COM8", 4800, {30ms, 5ms}), 1);
    EXPECT_EQ(pole::probeSerialPort(ports, "COM09", 9600, {30ms, 5ms}), 1);
    // The same port answers under its proper name, so it was the leading zero in COM09 that
    // failed.
    EXPECT_EQ(pole::probeSerialPort(ports, "COM9", 9600, {30ms, 5ms}), 9600);
}

TEST(PortProbe, TheProgramProbesAReceiverOnAPseudoTerminal) {
    norv::test::TempDir dir;
    norv::test::PtyReceiver receiver(38400);
    // ttyUSB4 is reached as COM104.
    receiver.linkAs(dir.path(), "ttyUSB4");
    receiver.setRate(9600);
    const std::string program = (pole::platform::programFolder() / "NORV").string();
    const auto run = [&](const std::string& arguments) {
        // The variable is set for this one command only and points the program at the temporary
        // folder.
        return norv::test::runCommand(std::string(pole::deviceFolderVariable) + "=" +
                                      norv::test::shellQuote(dir.path().string()) + " " +
                                      norv::test::shellQuote(program) + " --gps-scan-probe " + arguments);
    };
    EXPECT_EQ(run("COM104 4800").exitCode, 15);  // 10 + the index of 38400
    const std::vector<unsigned> rates = receiver.rates();
    // The first 9600 was set by the test, and the last is the probe putting the line back.
    EXPECT_EQ(std::vector<unsigned>(rates.end() - 6, rates.end()),
              (std::vector<unsigned>{9600, 4800, 9600, 115200, 38400, 9600}));
    EXPECT_EQ(receiver.rate(), 9600u);

    EXPECT_EQ(run("COM105 4800").exitCode, 1);  // no such device
    EXPECT_EQ(run("COM104").exitCode, 1);       // no rate
}

}  // namespace
