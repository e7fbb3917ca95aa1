/*
 * Runs the serial port code against pseudo-terminals instead of hardware. Each test links a
 * receiver into a temporary device folder under a tty name and opens it by its COM name: ttyUSB0
 * is COM100 and ttyACM3 is COM203. The results are then checked from outside the port too, through
 * a second descriptor, stty or the receiver's own rate. Reads have three outcomes to tell apart:
 * bytes, 0 for a time-out or a wake, and an exception once the receiver is gone.
 */
#include "Platform/TermiosSerialPort.h"
#include "Platform/WakeEvent.h"

#include "PtyReceiver.h"
#include "TestSupport.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using norv::test::PtyReceiver;

// Returns 0 when the port opens. The opened port is dropped at once, so a successful probe does
// not keep the device busy.
int openErrorOf(pole::platform::SerialPorts& ports, const std::string& port) {
    try {
        ports.open(port);
    } catch (const std::system_error& error) {
        return error.code().value();
    }
    return 0;
}

// TIOCEXCL as another opener sees it.
bool isExclusive(const fs::path& device) {
    // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps the
    // open from waiting for a carrier.
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int exclusive = -1;
    ::ioctl(fd, TIOCGEXCL, &exclusive);
    ::close(fd);
    return exclusive == 1;
}

// Whether a wait on the event's descriptor would return at once.
bool raised(const pole::platform::WakeEvent& wake) {
    pollfd entry{wake.descriptor(), POLLIN, 0};
    // The zero time-out makes this a mere look: nothing is read from the descriptor, so the event
    // stays as it was.
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

// What `stty -a` reports for a device.
std::string sttySettings(const fs::path& device) {
    const auto stty = norv::test::runCommand("stty -a -F " + norv::test::shellQuote(device.string()));
    EXPECT_EQ(stty.exitCode, 0);
    return stty.output;
}

bool hasFlag(const std::string& settings, const std::string& flag) {
    std::istringstream words(settings);
    std::string word;
    // Compares whole words, because a search for "echo" would also find "-echo", its opposite. The
    // speed is searched as plain text instead, as it spans several words.
    while (words >> word) {
        if (word == flag) return true;
    }
    return false;
}

struct SerialPortTest : ::testing::Test {
    norv::test::TempDir dir;
    // Declared after `dir`, since it is built from that folder's path and must be destroyed before
    // the folder.
    pole::platform::TermiosSerialPorts ports{dir.path()};
};

TEST_F(SerialPortTest, RefusesWhatIsNoFreeTerminal) {
    PtyReceiver receiver(0);
    receiver.linkAs(dir.path(), "ttyUSB0");
    ::symlink("/dev/null", (dir / "ttyUSB1").c_str());
    norv::test::writeFile(dir / "ttyUSB2", "$GPGGA,plain file\r\n");
    ::mkfifo((dir / "ttyUSB3").c_str(), 0600);
    fs::create_directory(dir / "ttyUSB4");

    const auto held = ports.open("COM100");
    struct Case {
        const char* port;
        int error;
    };
    const Case cases[] = {
        {"COM100", EBUSY},   // held by `held`, also for root (flock beside TIOCEXCL)
        {"COM101", ENOTTY},  // a character device that is no terminal
        {"COM102", ENOTTY},  // a file
        {"COM103", ENOTTY},  // a FIFO, which must not block the open either
        {"COM104", EISDIR},
        {"COM105", ENOENT},  // nothing there
        {"COM400", ENOENT},  // outside the COM table
        {"../COM5", ENOENT},
    };
    for (const auto& c : cases) EXPECT_EQ(openErrorOf(ports, c.port), c.error) << c.port;
}

TEST_F(SerialPortTest, HoldsThePortExclusivelyUntilClosed) {
    PtyReceiver receiver(0);
    receiver.linkAs(dir.path(), "ttyACM3");
    {
        const auto port = ports.open("COM203");
        EXPECT_TRUE(isExclusive(receiver.device()));
        // The refusal holds even for the same `ports` object that gave out the first port.
        EXPECT_EQ(openErrorOf(ports, "COM203"), EBUSY);
    }
    EXPECT_FALSE(isExclusive(receiver.device()));
    EXPECT_NO_THROW(ports.open("COM203"));
}

TEST_F(SerialPortTest, ConfiguresRawLinesAndPutsBackWhatItFound) {
    PtyReceiver receiver(0);
    receiver.linkAs(dir.path(), "ttyUSB0");
    receiver.setRate(9600);
    const auto port = ports.open("COM100");
    // Opening alone changes no rate: the port reports the 9600 set on the line just before.
    EXPECT_EQ(port->baudRate(), 9600u);

    ASSERT_TRUE(port->configure(115200));
    EXPECT_EQ(port->baudRate(), 115200u);
    EXPECT_EQ(receiver.rate(), 115200u);
    const std::string settings = sttySettings(receiver.device());
    EXPECT_NE(settings.find("speed 115200 baud"), std::string::npos) << settings;
    // Together these mean bytes pass unchanged: no echo, line editing, signals, translation or
    // flow control, with 8 data bits, no parity and one stop bit. clocal ignores the modem lines
    // and cread turns the receiver on.
    for (const char* flag : {"-echo", "-icanon", "-isig", "-iexten", "-opost", "-icrnl", "-inlcr", "-ixon", "-ixoff",
                             "-crtscts", "cs8", "-parenb", "-cstopb", "clocal", "cread"}) {
        EXPECT_TRUE(hasFlag(settings, flag)) << flag << " in " << settings;
    }

    // A rate the line cannot take leaves it as it was.
    EXPECT_FALSE(port->configure(14400));
    // Still the last rate that was accepted, not the 9600 found at opening.
    EXPECT_EQ(port->baudRate(), 115200u);

    port->restore();
    EXPECT_EQ(receiver.rate(), 9600u);
    // configure turned echo off, so its return shows that the flags are put back as well as the
    // rate.
    EXPECT_TRUE(hasFlag(sttySettings(receiver.device()), "echo"));
}

TEST_F(SerialPortTest, ReadsWhatArrivesAndFailsWhenTheReceiverGoes) {
    PtyReceiver receiver(4800, 20ms);
    receiver.linkAs(dir.path(), "ttyUSB0");
    const auto port = ports.open("COM100");
    ASSERT_TRUE(port->configure(4800));

    std::string received;
    std::array<char, 2048> buffer{};
    ASSERT_TRUE(norv::test::pollUntil(
        [&] {
            // A read may return a fragment or 0 bytes, so the pieces are collected. data() gives
            // the same pointer whether it is evaluated before or after the read fills the buffer.
            received.append(buffer.data(), port->read(buffer, 100ms, nullptr));
            // The line end before the second sentence proves that the one before it arrived whole.
            return received.find("\r\n$GPRMC,") != std::string::npos;
        },
        5s));
    // rfind from position 0 can match only at the start, so this checks that the first bytes were
    // not lost.
    EXPECT_EQ(received.rfind("$GPGGA,", 0), 0u) << received;

    receiver.unplug();
    // End of file on the terminal, at once and every time after.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            // Bytes still queued from before the hang-up may come first, so they are drained. A
            // result of 0 would look like a time-out and ends the loop in a failure; the hang-up
            // has to be thrown.
            while (port->read(buffer, 1000ms, nullptr) > 0) {
            }
            ADD_FAILURE() << "a read after the hang-up returned nothing";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), EIO);
        }
    }
}

TEST_F(SerialPortTest, WakeEndsAPendingReadAtOnce) {
    PtyReceiver receiver(0);
    receiver.linkAs(dir.path(), "ttyUSB0");
    const auto port = ports.open("COM100");
    ASSERT_TRUE(port->configure(9600));
    pole::platform::WakeEvent wake;
    std::array<char, 64> buffer{};

    const auto start = std::chrono::steady_clock::now();
    std::thread waker([&] {
        std::this_thread::sleep_for(100ms);
        wake.set();
    });
    EXPECT_EQ(port->read(buffer, 30s, &wake), 0u);
    const auto waited = std::chrono::steady_clock::now() - start;
    waker.join();
    // Two seconds leave room for a slow machine yet lie far below the 30 s time-out, so the wake
    // must have ended the read.
    EXPECT_LT(waited, 2s);
    // read leaves the event raised; clearing it is up to the caller.
    EXPECT_TRUE(raised(wake));
    wake.reset();
    EXPECT_FALSE(raised(wake));
    EXPECT_EQ(port->read(buffer, 20ms, &wake), 0u);  // the time-out alone
}

}  // namespace
