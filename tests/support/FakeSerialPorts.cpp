/*
 * Simulates serial ports in memory for code that uses the SerialPorts interface. The owner keeps
 * one State per name in a map under one mutex, and a Port handed out by open() looks its State up
 * there again on every call. A test therefore sees at once what a port did, and an open port sees
 * a line changed by add(). The owner must outlive its ports, because a Port's destructor still
 * writes to the map.
 */
#include "FakeSerialPorts.h"

#include "Platform/WakeEvent.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <system_error>
#include <thread>

namespace norv::test {
namespace {

// Waits up to `timeout`; true when `wake` was set.
bool waitForWake(const pole::platform::WakeEvent* wake, std::chrono::milliseconds timeout) {
    // With no event there is nothing to poll, so the whole timeout is slept.
    if (!wake) {
        std::this_thread::sleep_for(timeout);
        return false;
    }
    pollfd entry{wake->descriptor(), POLLIN, 0};
    // poll gives 1 for a set event, 0 on timeout and -1 on error, so an interrupted wait counts as
    // not woken. The event is not read here.
    return ::poll(&entry, 1, static_cast<int>(timeout.count())) == 1;
}

}  // namespace

class FakeSerialPorts::Port : public pole::platform::SerialPort {
public:
    Port(FakeSerialPorts& owner, std::string name, unsigned found)
        : owner_(owner), name_(std::move(name)), found_(found) {}

    ~Port() override {
        std::lock_guard lock(owner_.mutex_);
        // Lets the next open() past its EBUSY check.
        owner_.ports_.at(name_).open = false;
    }

    unsigned baudRate() override { return state().line.rate; }

    bool configure(unsigned baud) override {
        std::lock_guard lock(owner_.mutex_);
        State& s = owner_.ports_.at(name_);
        // A refused rate leaves both the current rate and the configured list as they were.
        if (s.line.refusedRates.count(baud)) return false;
        s.line.rate = baud;
        s.configured.push_back(baud);
        return true;
    }

    void clearInput() override {
        std::lock_guard lock(owner_.mutex_);
        ++owner_.ports_.at(name_).inputClears;
    }

    std::size_t read(std::span<char> buffer, std::chrono::milliseconds timeout,
                     const pole::platform::WakeEvent* wake) override {
        // The answer is copied out under the lock and waited for without it, so other threads can
        // use the ports during a wait.
        std::string bytes;
        {
            std::lock_guard lock(owner_.mutex_);
            FakeLine& line = owner_.ports_.at(name_).line;
            if (!line.chunks.empty()) {
                std::string& chunk = line.chunks.front();
                const std::size_t n = std::min(chunk.size(), buffer.size());
                std::copy_n(chunk.begin(), n, buffer.begin());
                // A chunk longer than the buffer is spread over reads: 10 bytes into a buffer of 4
                // come as 4, 4 and 2, and then the chunk is dropped. An empty chunk makes one read
                // return 0 at once.
                chunk.erase(0, n);
                if (chunk.empty()) line.chunks.pop_front();
                return n;
            }
            if (line.readError) throw std::system_error(line.readError, std::system_category(), "read");
            if (line.rate == line.answerRate) bytes = line.answer;
        }
        if (bytes.empty()) {
            waitForWake(wake, timeout);
            return 0;
        }
        // A wake beats the answer. The answer is not used up: a later read starts it from the
        // beginning again, and what did not fit the buffer is lost.
        if (waitForWake(wake, std::min(timeout, std::chrono::milliseconds(10)))) return 0;
        const std::size_t n = std::min(bytes.size(), buffer.size());
        std::copy_n(bytes.begin(), n, buffer.begin());
        return n;
    }

    void restore() override {
        std::lock_guard lock(owner_.mutex_);
        // Bypasses configure(), so this rate is neither checked against refusedRates nor listed in
        // configured.
        owner_.ports_.at(name_).line.rate = found_;
    }

private:
    State state() const {
        std::lock_guard lock(owner_.mutex_);
        return owner_.ports_.at(name_);
    }

    FakeSerialPorts& owner_;
    std::string name_;
    unsigned found_;
};

void FakeSerialPorts::add(const std::string& port, FakeLine line) {
    std::lock_guard lock(mutex_);
    // Replaces only the line; the counters and the open flag of a port added before are kept.
    ports_[port].line = std::move(line);
}

std::unique_ptr<pole::platform::SerialPort> FakeSerialPorts::open(const std::string& port) {
    std::unique_lock lock(mutex_);
    // The wait gives up the mutex, and the name is looked up afterwards, so a port added during
    // the hold is found.
    released_.wait(lock, [this] { return !holding_; });
    const auto it = ports_.find(port);
    if (it == ports_.end()) throw std::system_error(ENOENT, std::system_category(), "open");
    State& s = it->second;
    // Counted before the checks below, so refused opens count too, but an unknown name does not.
    ++s.opens;
    if (s.line.openError) throw std::system_error(s.line.openError, std::system_category(), "open");
    if (s.open) throw std::system_error(EBUSY, std::system_category(), "open");
    s.open = true;
    return std::make_unique<Port>(*this, port, s.line.rate);
}

void FakeSerialPorts::holdOpens() {
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void FakeSerialPorts::releaseOpens() {
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
    }
    released_.notify_all();
}

// Like the other queries below, throws std::out_of_range for a name that was not added.
std::vector<unsigned> FakeSerialPorts::configured(const std::string& port) const {
    std::lock_guard lock(mutex_);
    return ports_.at(port).configured;
}

int FakeSerialPorts::opens(const std::string& port) const {
    std::lock_guard lock(mutex_);
    return ports_.at(port).opens;
}

int FakeSerialPorts::inputClears(const std::string& port) const {
    std::lock_guard lock(mutex_);
    return ports_.at(port).inputClears;
}

unsigned FakeSerialPorts::rate(const std::string& port) const {
    std::lock_guard lock(mutex_);
    return ports_.at(port).line.rate;
}

bool FakeSerialPorts::isOpen(const std::string& port) const {
    std::lock_guard lock(mutex_);
    return ports_.at(port).open;
}

}  // namespace norv::test
