#include "Devices/GpsPortScan.h"

#include "Platform/KnownFolders.h"
#include "PtyReceiver.h"
#include "TestSupport.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using norv::test::pollUntil;
using pole::GpsPortScanResult;

// Progress texts with the time each arrived.
struct Progress {
    // Guards texts between the sink and the readers. It is not recursive, so no method here may
    // call another one while holding it.
    std::mutex mutex;
    std::vector<std::pair<Clock::time_point, std::string>> texts;

    // The returned function keeps a pointer to this object, so the Progress must outlive the scan
    // that reports to it.
    std::function<void(std::string)> sink() {
        return [this](std::string text) {
            std::lock_guard lock(mutex);
            texts.emplace_back(Clock::now(), std::move(text));
        };
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex);
        std::vector<std::string> result;
        for (const auto& entry : texts) result.push_back(entry.second);
        return result;
    }
    // Gives the arrival of the first text that matches exactly. A default time point means it has
    // not arrived, which the cancel test uses to wait for an answer.
    Clock::time_point when(const std::string& text) {
        std::lock_guard lock(mutex);
        for (const auto& entry : texts) {
            if (entry.second == text) return entry.first;
        }
        return {};
    }
};

// A scan whose probes are the stand-in program, told what to do per port
// through files in the device folder, where each also leaves its log.
struct PortScanTest : ::testing::Test {
    norv::test::TempDir dir;
    pole::GpsPortScanSetup setup;
    Progress progress;

    PortScanTest() {
        setup.helper = pole::platform::programFolder() / "norv_probe_stub";
        setup.folders.devices = dir.path();
    }

    void order(const std::string& port, const std::string& what) { norv::test::writeFile(dir / port, what); }

    // The stand-in's log for a port, as name -> value.
    std::map<std::string, std::string> log(const std::string& port) {
        std::map<std::string, std::string> entries;
        std::error_code error;
        // A missing log sets error and an empty one has size 0. Both give an empty map, so callers
        // can poll before the probe has written anything.
        if (fs::file_size(dir / (port + ".log"), error) == 0 || error) return entries;
        std::istringstream lines(norv::test::readFile(dir / (port + ".log")));
        for (std::string line; std::getline(lines, line);) {
            // Cuts at the first blank only: "fds 0 1 2" becomes fds -> "0 1 2". A line without a
            // blank becomes a name with an empty value.
            const auto blank = line.find(' ');
            entries[line.substr(0, blank)] = blank == std::string::npos ? "" : line.substr(blank + 1);
        }
        return entries;
    }

    bool started(const std::string& port) { return log(port).count("siblings") == 1; }

    // at() throws when the log has no pid yet, so first make sure that the entry is there.
    pid_t pidOf(const std::string& port) { return std::stoi(log(port).at("pid")); }
};

TEST_F(PortScanTest, RunsAtMostFourIsolatedProbesAndSortsWhatTheyFound) {
    // COM12 is listed first and also comes before COM3 as plain text, so the expected COM3, COM12
    // can come only from sorting by port number.
    const std::vector<std::string> ports{"COM12", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"};
    // The sleep makes the probes overlap, so that the limit on parallel probes is really reached.
    // The three orders below take the place of this one for their ports.
    for (const auto& port : ports) order(port, "sleep 1000 exit 1");
    order("COM12", "exit 15");           // 38400, first to end
    order("COM3", "sleep 1000 exit 12");  // 4800
    order("COM6", "exit 200");           // a status that is no rate
    setup.ports = ports;

    const auto results = pole::scanGpsPorts(4800, [] { return false; }, progress.sink(), setup);

    EXPECT_EQ(results, (std::vector<GpsPortScanResult>{{"COM3", 4800}, {"COM12", 38400}}));
    const auto lines = progress.lines();
    // The counter follows the order given in setup.ports, not the sorted one: COM12 is 1/8. Each
    // text is searched for, since outcomes may arrive between the starts.
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const std::string text = "Scanning " + ports[i] + " (" + std::to_string(i + 1) + "/8)";
        EXPECT_NE(std::find(lines.begin(), lines.end(), text), lines.end()) << text;
    }
    std::vector<std::string> outcomes;
    // What is left after dropping the start texts must be the two finds alone, so probes ending
    // with 1 or 200 have to stay silent.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(outcomes),
                 [](const std::string& line) { return !line.starts_with("Scanning "); });
    // Reported as each probe ends, which on a loaded machine can come in either order.
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (std::vector<std::string>{"COM12: NMEA detected at 38400 baud",
                                                  "COM3: NMEA detected at 4800 baud"}));

    int most = 0;
    for (const auto& port : ports) {
        const auto entries = log(port);
        ASSERT_TRUE(started(port)) << port;
        // Exactly the three standard descriptors: a probe must not inherit any other file the
        // scanning process has open.
        EXPECT_EQ(entries.at("fds"), "0 1 2") << port;
        EXPECT_EQ(entries.at("stdio"), "/dev/null /dev/null /dev/null") << port;
        most = std::max(most, std::stoi(entries.at("siblings")));
    }
    // With eight ports waiting, more than 4 would break the limit and fewer would mean the scan
    // did not use it fully.
    EXPECT_EQ(most, 4);
}

// A probe gets fifteen seconds unless told otherwise; one that hangs is
// skipped and killed once its deadline has passed, never before.
TEST_F(PortScanTest, AHangingProbeTimesOutAtItsDeadlineAndDies) {
    EXPECT_EQ(pole::GpsPortScanSetup{}.deadline, 15s);
    order("COM5", "hang");
    setup.ports = std::vector<std::string>{"COM5"};
    setup.deadline = 400ms;
    const auto results = pole::scanGpsPorts(4800, [] { return false; }, progress.sink(), setup);

    EXPECT_TRUE(results.empty());
    EXPECT_EQ(progress.lines(), (std::vector<std::string>{"Scanning COM5 (1/1)", "COM5: driver timeout; skipped"}));
    const auto waited = progress.when("COM5: driver timeout; skipped") - progress.when("Scanning COM5 (1/1)");
    // Only the lower bound is checked, because a loaded machine may report the timeout late.
    EXPECT_GE(waited, setup.deadline);
    // Killed at the deadline. On a loaded machine it may be killed before it
    // wrote its log, or take a moment to be torn down; a probe that lives on
    // logs its pid and stays.
    const auto logged = [&] { return log("COM5").count("pid") == 1; };
    // logged() has to come first, as pidOf throws while the log has no pid.
    const bool gone = pollUntil([&] { return logged() && norv::test::isProcessGone(pidOf("COM5")); }, 5s);
    EXPECT_TRUE(gone || !logged());
}

TEST_F(PortScanTest, CancelReturnsAtOnceAndLeavesNoProbe) {
    const std::vector<std::string> ports{"COM1", "COM2", "COM3"};
    for (const auto& port : ports) order(port, "hang");
    order("COM2", "exit 13");  // 9600
    setup.ports = ports;
    // Far longer than the one second allowed below, so a timeout cannot pass for a cancel.
    setup.deadline = 60s;

    // Cancelled once every probe runs and COM2 has answered.
    Clock::time_point cancelledAt{};
    // The scan polls this while it runs. The first time all conditions hold it records the moment,
    // and from then on it answers true without reading the logs again.
    const auto cancelled = [&] {
        if (cancelledAt == Clock::time_point{} &&
            std::all_of(ports.begin(), ports.end(), [&](const auto& port) { return started(port); }) &&
            progress.when("COM2: NMEA detected at 9600 baud") != Clock::time_point{}) {
            cancelledAt = Clock::now();
        }
        return cancelledAt != Clock::time_point{};
    };
    const auto results = pole::scanGpsPorts(4800, cancelled, progress.sink(), setup);

    ASSERT_NE(cancelledAt, Clock::time_point{});
    EXPECT_LT(Clock::now() - cancelledAt, 1s);
    // An answer that came before the cancel is kept in the results.
    EXPECT_EQ(results, (std::vector<GpsPortScanResult>{{"COM2", 9600}}));
    for (const auto& port : ports) {
        const pid_t probe = pidOf(port);
        EXPECT_TRUE(pollUntil([&] { return norv::test::isProcessGone(probe); }, 5s)) << port;
    }
}

TEST_F(PortScanTest, ProbesDieWithTheScanningProcess) {
    order("COM1", "hang");
    order("COM2", "hang");
    const std::string stub = setup.helper.string();
    std::vector<std::string> arguments{stub, "--scan", dir.path().string(), "4800", "60000", "COM1", "COM2"};
    std::vector<char*> argv;
    // argv points into the strings of arguments, which must not change until the spawn.
    // posix_spawn needs the closing null pointer.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t scanner = 0;
    ASSERT_EQ(::posix_spawn(&scanner, stub.c_str(), nullptr, nullptr, argv.data(), environ), 0);

    // Both probes must be running before the kill, or their end would prove nothing. SIGKILL
    // cannot be caught, so the scanner gets no chance to stop them itself.
    ASSERT_TRUE(pollUntil([&] { return started("COM1") && started("COM2"); }, 10s));
    ::kill(scanner, SIGKILL);
    ::waitpid(scanner, nullptr, 0);
    for (const char* port : {"COM1", "COM2"}) {
        const pid_t probe = pidOf(port);
        EXPECT_TRUE(pollUntil([&] { return norv::test::isProcessGone(probe); }, 5s)) << port;
    }
}

TEST_F(PortScanTest, AProbeThatCannotStartFailsTheScan) {
    setup.helper = dir / "missing-program";
    setup.ports = std::vector<std::string>{"COM1"};
    // System error 2 is ENOENT on Linux, the missing helper program.
    EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { pole::scanGpsPorts(4800, [] { return false; }, progress.sink(), setup); }),
              "Cannot start isolated GPS scan helper (system error 2).");
}

TEST(PortScan, TheProgramFindsAReceiverOnAPseudoTerminal) {
    norv::test::TempDir dir;
    norv::test::PtyReceiver receiver(38400);
    receiver.linkAs(dir.path(), "ttyUSB0");
    // The line starts at 9600, which is neither the receiver's 38400 nor the 4800 passed to the
    // scan. Reading 9600 at the end therefore shows that the scan put the old rate back.
    receiver.setRate(9600);
    pole::GpsPortScanSetup setup;
    setup.helper = pole::platform::programFolder() / "NORV";
    setup.folders.devices = dir.path();
    setup.ports = std::vector<std::string>{"COM100", "COM101"};  // COM101 has no device
    Progress progress;

    const auto results = pole::scanGpsPorts(4800, [] { return false; }, progress.sink(), setup);

    EXPECT_EQ(results, (std::vector<GpsPortScanResult>{{"COM100", 38400}}));
    EXPECT_EQ(progress.lines(), (std::vector<std::string>{"Scanning COM100 (1/2)", "Scanning COM101 (2/2)",
                                                          "COM100: NMEA detected at 38400 baud"}));
    EXPECT_EQ(receiver.rate(), 9600u);
}

}  // namespace
