/*
 * Plays a GPS receiver over a pseudo-terminal. The constructor opens the pair, keeps the master
 * side and starts a thread, which polls every few milliseconds whether the port is open and at
 * what rate, and writes a fresh pair of sentences when both suit. The rate history is shared
 * between that thread and the callers under a mutex. unplug() ends the thread before it closes the
 * master, and the destructor goes the same way.
 */
#include "PtyReceiver.h"

#include <array>
#include <fmt/format.h>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace norv::test {
namespace {

// Termios codes need not equal the rates they stand for, so both lookups below go through this
// table. A rate missing here reads as 0 and cannot be set.
constexpr std::array<std::pair<unsigned, speed_t>, 11> speedTable = {{
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {921600, B921600},
}};

// The checksum is the XOR of the characters between "$" and "*", as two hex digits: for the body
// "AB", 0x41 ^ 0x42 gives "$AB*03" and the line end.
std::string withChecksum(const std::string& body) {
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    return fmt::format("${}*{:02X}\r\n", body, sum);
}

// GGA and RMC of one fix at the current second.
std::string epoch() {
    // Time and date come from one reading of the clock, so the two sentences agree even at
    // midnight. The position is fixed.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    std::array<char, 32> time{}, date{};
    std::strftime(time.data(), time.size(), "%H%M%S.00", &utc);
    std::strftime(date.data(), date.size(), "%d%m%y", &utc);
    return withChecksum(std::string("GPGGA,") + time.data() + ",4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,") +
           withChecksum(std::string("GPRMC,") + time.data() + ",A,4807.0380,N,01131.0000,E,0.0,0.0," + date.data() +
                        ",,,A");
}

}  // namespace

unsigned baudOfSpeed(unsigned speedCode) {
    for (const auto& [baud, code] : speedTable) {
        if (code == speedCode) return baud;
    }
    return 0;
}

unsigned speedOfBaud(unsigned baud) {
    for (const auto& [b, code] : speedTable) {
        if (b == baud) return code;
    }
    throw std::invalid_argument("unusual rate");
}

PtyReceiver::PtyReceiver(unsigned answerRate, std::chrono::milliseconds interval)
    : answerRate_(answerRate), interval_(interval) {
    int slave = -1;
    std::array<char, 128> name{};
    if (::openpty(&master_, &slave, name.data(), nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    // A port that is open but not read must not stall the receiver.
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::close(slave);  // the port is closed until our code opens it
    device_ = name.data();
    // run() reads rates_.back(), so the list needs its first entry before the thread starts.
    rates_.push_back(rate());
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

PtyReceiver::~PtyReceiver() { unplug(); }

void PtyReceiver::linkAs(const std::filesystem::path& folder, const std::string& name) const {
    std::filesystem::create_symlink(device_, folder / name);
}

void PtyReceiver::setRate(unsigned baud) {
    // An unlisted baud throws in speedOfBaud before the line or the history is touched.
    termios line{};
    ::tcgetattr(master_, &line);
    ::cfsetispeed(&line, speedOfBaud(baud));
    ::cfsetospeed(&line, speedOfBaud(baud));
    if (::tcsetattr(master_, TCSANOW, &line) != 0) throw std::runtime_error("cannot set the line's rate");
    std::lock_guard lock(mutex_);
    rates_.push_back(baud);
}

unsigned PtyReceiver::rate() const {
    termios line{};
    if (master_ < 0 || ::tcgetattr(master_, &line) != 0) return 0;
    return baudOfSpeed(::cfgetispeed(&line));
}

std::vector<unsigned> PtyReceiver::rates() const {
    std::lock_guard lock(mutex_);
    return rates_;
}

void PtyReceiver::unplug() {
    // The thread uses master_ without a lock, so it must have ended before the descriptor is
    // closed. A second call finds nothing left to do.
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void PtyReceiver::run(std::stop_token stop) {
    auto next = std::chrono::steady_clock::now();
    while (!stop.stop_requested()) {
        // A zero timeout only samples the state; the sleep below paces the loop. POLLHUP is
        // reported without being asked for, and stands while nobody has the port open.
        pollfd entry{master_, POLLIN, 0};
        ::poll(&entry, 1, 0);
        const bool portOpen = (entry.revents & POLLHUP) == 0;
        if (portOpen && (entry.revents & POLLIN)) {
            std::array<char, 256> discard{};
            [[maybe_unused]] const ssize_t n = ::read(master_, discard.data(), discard.size());
        }
        const unsigned now = rate();
        {
            std::lock_guard lock(mutex_);
            if (rates_.back() != now) rates_.push_back(now);
        }
        if (portOpen && now == answerRate_ && std::chrono::steady_clock::now() >= next) {
            const std::string text = epoch();
            // Only a pair written whole counts as sent. One that does not fit in the full buffer
            // is not retried.
            if (::write(master_, text.data(), text.size()) == static_cast<ssize_t>(text.size())) ++sent_;
            // Counted from now rather than from the last due time, so a spell with the port closed
            // is not made up for with a burst.
            next = std::chrono::steady_clock::now() + interval_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace norv::test
