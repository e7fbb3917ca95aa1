/*
 * Checks the loop that reads NMEA from a serial port: which rates it tries, when it settles on
 * one, how it stops and what it reports on failure. The helper read() runs the reader and gathers
 * its statuses, bytes and error in a ReaderRun, which the stop condition can look at while the
 * reader is still running. Fake ports cover rate order and errors. Pseudo-terminals cover what
 * needs a real device: line settings, waking a blocked read, and unplugging.
 */
#include "Devices/SerialNmeaReader.h"

#include "FakeSerialPorts.h"
#include "NmeaCapture.h"
#include "Platform/TermiosSerialPort.h"
#include "Platform/WakeEvent.h"
#include "PtyReceiver.h"
#include "TestSupport.h"

#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using norv::test::FakeLine;
using norv::test::FakeSerialPorts;
using norv::test::nmea::noFixGga;
using norv::test::PtyReceiver;

// One reader call with the statuses and bytes it reported.
struct ReaderRun {
    std::vector<std::string> statuses;
    std::string bytes;
    // Differs from an empty text, so a normal return cannot be mistaken for an exception without a
    // message.
    std::string error = "(no error)";
};

// Runs the reader until stopWhen returns true or the reader throws. The callbacks write to the
// same ReaderRun that stopWhen receives, so a test can stop after a number of statuses or bytes.
ReaderRun read(pole::platform::SerialPorts& ports, const std::string& port, unsigned baud,
         const std::function<bool(const ReaderRun&)>& stopWhen, pole::SerialReadTiming timing,
         const pole::platform::WakeEvent* wake = nullptr) {
    ReaderRun run;
    try {
        pole::readSerialNmea(
            ports, port, baud, [&] { return stopWhen(run); },
            [&](std::string_view bytes, unsigned) { run.bytes += bytes; },
            [&](std::string status) { run.statuses.push_back(std::move(status)); }, wake, timing);
    } catch (const std::runtime_error& error) {
        run.error = error.what();
    }
    return run;
}

// For runs that the reader must end itself, by running out of rates or by an error.
bool never(const ReaderRun&) { return false; }

std::vector<std::string> listening(const std::string& port, const std::vector<unsigned>& rates) {
    std::vector<std::string> texts;
    for (unsigned rate : rates) texts.push_back("Listening on " + port + " at " + std::to_string(rate) + " baud");
    return texts;
}

const std::string noNmea = "No checksum-valid NMEA detected. Check receiver, port and baud settings.";

// The line's current rate comes first, then the requested one, then the fixed list without
// repeats. A current rate of 0 is left out, and an unusual requested rate such as 921600 is still
// tried.
TEST(SerialNmeaReader, TriesEachCandidateRateOnce) {
    struct Case {
        unsigned current;
        unsigned requested;
        std::set<unsigned> refused;
        std::vector<unsigned> tried;
    };
    const Case cases[] = {
        {9600, 4800, {}, {9600, 4800, 38400, 115200, 19200, 57600}},
        {4800, 9600, {}, {4800, 9600, 38400, 115200, 19200, 57600}},
        {0, 921600, {}, {921600, 4800, 9600, 38400, 115200, 19200, 57600}},  // an unusual line rate
        {1200, 2400, {2400, 38400}, {1200, 4800, 9600, 115200, 19200, 57600}},  // refused rates: skipped silently
    };
    for (const auto& c : cases) {
        FakeSerialPorts ports;
        ports.add("COM3", FakeLine{.rate = c.current, .refusedRates = c.refused});
        // A window of 0 ms makes the reader give up each rate quickly, so the silent port is taken
        // through the whole list.
        const ReaderRun run = read(ports, "COM3", c.requested, never, {0ms, 1ms});
        EXPECT_EQ(ports.configured("COM3"), c.tried) << c.current << "/" << c.requested;
        EXPECT_EQ(run.statuses, listening("COM3", c.tried));
        // Input is cleared once for each rate that was accepted, so bytes received at the old rate
        // are not judged at the new one.
        EXPECT_EQ(ports.inputClears("COM3"), static_cast<int>(c.tried.size()));
        EXPECT_EQ(run.error, noNmea);
        EXPECT_FALSE(ports.isOpen("COM3"));
    }
}

// The receiver answers only at 4800 while the line starts at 9600, so the reader has to move on
// once and then stay.
TEST(SerialNmeaReader, StaysAtTheRateWhereNmeaArrives) {
    FakeSerialPorts ports;
    ports.add("COM3", FakeLine{.rate = 9600, .answerRate = 4800, .answer = noFixGga});
    // Stops after a few sentences at the found rate, long after its window.
    const ReaderRun run = read(
        ports, "COM3", 9600, [](const ReaderRun& r) { return r.bytes.size() >= 10 * noFixGga.size(); }, {20ms, 5ms});
    EXPECT_EQ(run.error, "(no error)");
    EXPECT_EQ(ports.configured("COM3"), (std::vector<unsigned>{9600, 4800}));
    std::vector<std::string> expected = listening("COM3", {9600, 4800});
    // Reported once, although many more sentences follow.
    expected.push_back("Receiving NMEA on COM3 at 4800 baud");
    EXPECT_EQ(run.statuses, expected);
}

TEST(SerialNmeaReader, Failures) {
    struct Case {
        const char* port;
        FakeLine line;
        std::string error;
    };
    // On Linux EBUSY is 16, ENOTTY is 25 and EIO is 5, which are the numbers in the texts. The
    // last case delivers part of a sentence before the read fails.
    const Case cases[] = {
        {"COM03", {}, "Select a valid COM port."},
        {"COM3", {.openError = EBUSY},
         "Cannot open COM3. Close other GPS software or check the connection (system error 16)."},
        {"COM3", {.openError = ENOTTY},
         "Cannot open COM3. Close other GPS software or check the connection (system error 25)."},
        {"COM3", {.chunks = {"$GPG"}, .readError = EIO}, "Cannot read GPS receiver (system error 5)."},
    };
    for (const auto& c : cases) {
        FakeSerialPorts ports;
        ports.add("COM3", c.line);
        EXPECT_EQ(read(ports, c.port, 4800, never, {1s, 10ms}).error, c.error) << c.port;
    }

    FakeSerialPorts ports;
    ports.add("COM3", {});
    // The stop condition is already true at the start, so the reader returns without error and
    // without opening the port.
    const ReaderRun stopped = read(ports, "COM3", 4800, [](const ReaderRun&) { return true; }, {});
    EXPECT_EQ(stopped.error, "(no error)");
    EXPECT_EQ(ports.opens("COM3"), 0);
}

// dir must stay ahead of ports: members are set up in this order and ports needs the path of the
// folder. They are destroyed in reverse, so the folder outlives the ports.
struct PtyReaderTest : ::testing::Test {
    norv::test::TempDir dir;
    pole::platform::TermiosSerialPorts ports{dir.path()};
};

TEST_F(PtyReaderTest, FindsTheReceiversRateAndLeavesTheLineRaw) {
    PtyReceiver receiver(4800, 50ms);
    receiver.linkAs(dir.path(), "ttyUSB0");
    receiver.setRate(9600);
    // The third status is the one that reports NMEA, after one listening status for each of the
    // two rates.
    const ReaderRun run = read(
        ports, "COM100", 9600, [](const ReaderRun& r) { return r.statuses.size() == 3; }, {400ms, 50ms});

    EXPECT_EQ(run.error, "(no error)");
    EXPECT_EQ(run.statuses, (std::vector<std::string>{"Listening on COM100 at 9600 baud",
                                                      "Listening on COM100 at 4800 baud",
                                                      "Receiving NMEA on COM100 at 4800 baud"}));
    EXPECT_NE(run.bytes.find("$GPGGA,"), std::string::npos);
    const std::vector<unsigned> rates = receiver.rates();
    // The reader leaves the line at the rate it found and does not go back to 9600.
    EXPECT_EQ(std::vector<unsigned>(rates.end() - 2, rates.end()), (std::vector<unsigned>{9600, 4800}));

    const auto stty = norv::test::runCommand("stty -a -F " + norv::test::shellQuote(receiver.device().string()));
    std::istringstream words(stty.output);
    // Split into words because a plain search for "-echo" would also match "-echoe".
    const std::set<std::string> flags{std::istream_iterator<std::string>(words), {}};
    EXPECT_NE(stty.output.find("speed 4800 baud"), std::string::npos) << stty.output;
    // Together these mean that bytes pass unchanged: no echo, no line editing, no signals from
    // control characters, no CR or output conversion, no flow control, and eight bits without
    // parity.
    for (const char* flag : {"-echo", "-icanon", "-isig", "-opost", "-icrnl", "-crtscts", "-ixon", "cs8", "-parenb"}) {
        EXPECT_TRUE(flags.count(flag)) << flag << " in " << stty.output;
    }
}

// The stop flag alone would be seen only after the current read ends, up to 30 seconds later. The
// wake event has to cut that read short.
TEST_F(PtyReaderTest, StopEndsABlockedReadAtOnce) {
    PtyReceiver receiver(0);  // silent
    receiver.linkAs(dir.path(), "ttyUSB0");
    pole::platform::WakeEvent wake;
    std::atomic<bool> stop = false;
    std::atomic<bool> listening = false;
    std::string error = "(no error)";
    std::thread reader([&] {
        try {
            // Reads that would wait 30 s if nothing cut them short.
            pole::readSerialNmea(
                ports, "COM100", 4800, [&] { return stop.load(); }, [](std::string_view, unsigned) {},
                [&](const std::string&) { listening = true; }, &wake, {60s, 30s});
        } catch (const std::exception& e) {
            // An exception that left the thread function would end the whole test program, so its
            // text is kept for the check after the join.
            error = e.what();
        }
    });
    ASSERT_TRUE(norv::test::pollUntil([&] { return listening.load(); }, 5s));
    const auto requested = std::chrono::steady_clock::now();
    // The flag must be set before the event. A reader woken first could still find it false and go
    // back to waiting.
    stop = true;
    wake.set();
    reader.join();
    EXPECT_LT(std::chrono::steady_clock::now() - requested, 300ms);
    EXPECT_EQ(error, "(no error)");
}

TEST_F(PtyReaderTest, UnpluggingAndASecondOpenAreReported) {
    PtyReceiver receiver(9600, 20ms);
    receiver.linkAs(dir.path(), "ttyUSB0");
    receiver.setRate(9600);
    std::atomic<bool> receiving = false;
    std::string error;
    std::thread reader([&] {
        error = read(
                    ports, "COM100", 9600,
                    [&](const ReaderRun& r) {
                        // Two statuses mean that one rate was enough and NMEA has arrived. The
                        // condition runs in the reader's thread, so it can pass this on while
                        // read() has not yet returned.
                        receiving = r.statuses.size() == 2;
                        return false;
                    },
                    {2s, 50ms})
                    .error;
    });
    ASSERT_TRUE(norv::test::pollUntil([&] { return receiving.load(); }, 5s));

    // The first reader still holds the port, so a second open fails as busy.
    EXPECT_EQ(read(ports, "COM100", 9600, never, {}).error,
              "Cannot open COM100. Close other GPS software or check the connection (system error 16).");

    receiver.unplug();
    reader.join();
    // error is written by the reader's thread and may be read only after the join.
    EXPECT_EQ(error, "Cannot read GPS receiver (system error 5).");
}

}  // namespace
