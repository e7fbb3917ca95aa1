/*
 * Runs the GPS monitor against two kinds of receiver: scripted fake lines, and a pseudo-terminal
 * opened through the termios port code. After start() the monitor reads in the background, so the
 * tests poll copies of its state until the expected bytes, lines or status appear. The fake lines
 * cover line splitting, limits, restarts and failure texts. The pseudo-terminal covers finding the
 * baud rate, stopping in the middle of a read, and losing the device.
 */
#include "Devices/GpsMonitor.h"

#include "FakeSerialPorts.h"
#include "NmeaCapture.h"
#include "Platform/TermiosSerialPort.h"
#include "PtyReceiver.h"
#include "TestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using norv::test::FakeLine;
using norv::test::FakeSerialPorts;
using norv::test::nmea::noFixGga;
using norv::test::pollUntil;
using norv::test::PtyReceiver;

// Line ends are counted too, because the monitor's byte count covers the raw input.
std::size_t totalSize(const std::deque<std::string>& chunks) {
    std::size_t size = 0;
    for (const auto& chunk : chunks) size += chunk.size();
    return size;
}

// Starts a monitor on a fake line that delivers `chunks`, and waits for all
// of them.
pole::GpsMonitorState received(std::deque<std::string> chunks) {
    auto ports = std::make_shared<FakeSerialPorts>();
    // Taken before the chunks are moved into the fake line below.
    const std::size_t size = totalSize(chunks);
    ports->add("COM3", FakeLine{.rate = 4800, .chunks = std::move(chunks)});
    // The first time outlasts the 5 s poll, so text without valid NMEA does not end the run early,
    // as it does with 1 ms in ReaderFailuresEndUpInTheStatus.
    pole::GpsMonitor monitor(ports, {10s, 10ms});
    monitor.start("COM3", 4800, 3.0);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a timeout is recorded and
    // the state is returned anyway.
    EXPECT_TRUE(pollUntil([&] { return monitor.state().bytesReceived == size; }, 5s));
    return monitor.state();
}

TEST(GpsMonitor, KeepsTheLastRawLinesInBounds) {
    std::deque<std::string> chunks;
    for (int n = 0; n <= 150; ++n) chunks.push_back("line " + std::to_string(n) + (n % 2 ? "\r\n" : "\n"));
    const auto state = received(chunks);
    ASSERT_EQ(state.rawLines.size(), 150u);
    EXPECT_EQ(state.rawLines.front(), "line 1");
    EXPECT_EQ(state.rawLines.back(), "line 150");
    EXPECT_EQ(state.baud, 4800u);
}

TEST(GpsMonitor, RawLinesAreCutAndMarked) {
    const std::string longLine(2000, 'x');
    // The first line is split over two chunks and must be joined. Its two odd bytes give a single
    // marker, the blank line disappears, and the 2000 characters sent as 1500 and 500 are cut to
    // 1024. The \x80 after "ok" leaves no marker.
    const auto state = received({"\x01\xff$GPTXT,", "after\r\n\r\n", longLine.substr(0, 1500),
                                 longLine.substr(1500) + "\r\n", "ok\x80", "\r\n"});
    EXPECT_EQ(state.rawLines, (std::deque<std::string>{"[Non-ASCII input]$GPTXT,after", std::string(1024, 'x'), "ok"}));
}

TEST(GpsMonitor, StartsOnceAndRestartsClean) {
    auto ports = std::make_shared<FakeSerialPorts>();
    ports->add("COM3", FakeLine{.rate = 4800, .answerRate = 4800, .answer = noFixGga});
    pole::GpsMonitor monitor(ports, {10s, 10ms});
    monitor.stop();  // never started: returns at once
    EXPECT_EQ(monitor.state().status, "Stopped");

    // The second round shows that nothing from the first is left in the state after a restart.
    for (int round = 0; round < 2; ++round) {
        // Holding the open back lets the state right after start() be read before data can arrive.
        ports->holdOpens();
        monitor.start("COM3", 4800, 3.0);
        monitor.start("COM3", 9600, 3.0);  // ignored while running
        const auto opening = monitor.state();
        EXPECT_TRUE(opening.running);
        EXPECT_EQ(opening.status, "Opening COM3...");
        EXPECT_EQ(opening.bytesReceived, 0u);
        EXPECT_TRUE(opening.rawLines.empty());
        EXPECT_EQ(opening.snapshot, pole::GpsSnapshot{});
        EXPECT_EQ(opening.lastDataTime, 0);
        ports->releaseOpens();

        ASSERT_TRUE(pollUntil([&] { return monitor.state().rawLines.size() >= 3; }, 5s));
        const auto receiving = monitor.state();
        EXPECT_EQ(receiving.status, "Receiving NMEA on COM3 at 4800 baud");
        EXPECT_GT(receiving.lastDataTime, 0);
        // The receiver repeats one valid sentence, so the bytes divided by its length give the
        // sentence count; the division drops a sentence that is only partly received. Both numbers
        // come from the same copy of the state.
        EXPECT_EQ(receiving.snapshot.validSentences,
                  static_cast<std::int32_t>(receiving.bytesReceived / noFixGga.size()));
        monitor.stop();
        EXPECT_FALSE(monitor.isRunning());
        EXPECT_EQ(monitor.state().status, "Stopped - serial port released");
        EXPECT_FALSE(ports->isOpen("COM3"));
        // One open per round: the second start(), at 9600, opened nothing.
        EXPECT_EQ(ports->opens("COM3"), round + 1);
    }
}

TEST(GpsMonitor, ReaderFailuresEndUpInTheStatus) {
    struct Case {
        FakeLine line;
        std::string status;
    };
    // EBUSY is 16 on Linux, the number in the first text. The second line opens but sends nothing,
    // so the search for NMEA runs out.
    const Case cases[] = {
        {{.openError = EBUSY},
         "Stopped: Cannot open COM3. Close other GPS software or check the connection (system error 16)."},
        {{}, "Stopped: No checksum-valid NMEA detected. Check receiver, port and baud settings."},
    };
    for (const auto& c : cases) {
        auto ports = std::make_shared<FakeSerialPorts>();
        ports->add("COM3", c.line);
        pole::GpsMonitor monitor(ports, {1ms, 1ms});
        monitor.start("COM3", 4800, 3.0);
        // Nobody calls stop() here; the monitor has to end by itself.
        ASSERT_TRUE(pollUntil([&] { return !monitor.isRunning(); }, 5s));
        const auto state = monitor.state();
        EXPECT_EQ(state.status, c.status);
        EXPECT_FALSE(state.running);
    }
}

// The ports look for devices in a temporary directory, so the tests do not depend on receivers
// attached to the machine.
struct PtyMonitorTest : ::testing::Test {
    norv::test::TempDir dir;
    std::shared_ptr<pole::platform::TermiosSerialPorts> ports =
        std::make_shared<pole::platform::TermiosSerialPorts>(dir.path());
};

TEST_F(PtyMonitorTest, ReceivesFixesAndStopsAtOnce) {
    // Sentences 2 s apart, and reads of 30 s: only the stop request can end
    // the read that waits for the next one.
    PtyReceiver receiver(4800, 2s);
    receiver.linkAs(dir.path(), "ttyACM0");
    receiver.setRate(4800);
    pole::GpsMonitor monitor(ports, {60s, 30s});
    // COM200 is the name under which the ports offer ttyACM0. The rate asked for is wrong on
    // purpose: the receiver sends at 4800, and the monitor has to find that itself.
    monitor.start("COM200", 9600, 3.0);
    ASSERT_TRUE(pollUntil(
        [&] {
            // One copy serves both conditions, so fix and status belong to the same moment.
            const auto now = monitor.state();
            return now.snapshot.fix.has_value() && now.status == "Receiving NMEA on COM200 at 4800 baud";
        },
        5s))
        << monitor.state().status;
    const auto state = monitor.state();
    EXPECT_EQ(state.baud, 4800u);
    EXPECT_EQ(state.snapshot.fixStatus, "Fix available");
    // A result of 0 from rfind at position 0 means that the line starts with the prefix, so the
    // first stored line is not a fragment.
    EXPECT_EQ(state.rawLines.front().rfind("$GPGGA,", 0), 0u);

    // Just after an epoch has arrived the reader waits in a read for the next.
    ASSERT_TRUE(pollUntil([&] { return monitor.state().bytesReceived > state.bytesReceived; }, 5s));
    const auto requested = std::chrono::steady_clock::now();
    monitor.stop();
    // The next sentence is about 2 s away and the read may last 30 s, so ending within 300 ms
    // means that the stop request broke into the read.
    EXPECT_LT(std::chrono::steady_clock::now() - requested, 300ms);
    EXPECT_EQ(monitor.state().status, "Stopped - serial port released");
    EXPECT_FALSE(monitor.state().running);
}

TEST_F(PtyMonitorTest, ReportsAnUnpluggedReceiver) {
    PtyReceiver receiver(4800, 20ms);
    receiver.linkAs(dir.path(), "ttyACM0");
    pole::GpsMonitor monitor(ports);
    monitor.start("COM200", 4800, 3.0);
    // Data must have arrived first, so that the failure comes from reading and not from opening.
    ASSERT_TRUE(pollUntil([&] { return monitor.state().bytesReceived > 0; }, 5s));
    receiver.unplug();
    ASSERT_TRUE(pollUntil([&] { return !monitor.isRunning(); }, 5s));
    // Error 5 is EIO on Linux.
    EXPECT_EQ(monitor.state().status, "Stopped: Cannot read GPS receiver (system error 5).");
}

}  // namespace
