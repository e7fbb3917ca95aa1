#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace norv::test {

// A GPS receiver on a pseudo-terminal of its own. It reads the rate the
// line is set to through the master side and sends GGA and RMC sentences
// of the current time every `interval`, but only while someone has the port
// open at `answerRate` (what a pseudo-terminal is sent while nobody has it
// open waits for the next opener).
class PtyReceiver {
public:
    explicit PtyReceiver(unsigned answerRate, std::chrono::milliseconds interval = std::chrono::milliseconds(100));
    ~PtyReceiver();
    PtyReceiver(const PtyReceiver&) = delete;
    PtyReceiver& operator=(const PtyReceiver&) = delete;

    // The port's device, /dev/pts/N.
    const std::filesystem::path& device() const { return device_; }
    // Makes `folder`/`name` a link to the device.
    void linkAs(const std::filesystem::path& folder, const std::string& name) const;

    // Sets the rate the next opener finds.
    void setRate(unsigned baud);
    unsigned rate() const;
    // Every rate the line stood at, in turn, from the first.
    std::vector<unsigned> rates() const;
    // Pairs of GGA and RMC sent so far.
    std::size_t epochsSent() const { return sent_.load(); }

    // Closes the master side: the port hangs up, as when unplugged.
    void unplug();

private:
    void run(std::stop_token stop);

    unsigned answerRate_;
    std::chrono::milliseconds interval_;
    int master_ = -1;
    std::filesystem::path device_;
    mutable std::mutex mutex_;
    std::vector<unsigned> rates_;
    std::atomic<std::size_t> sent_{0};
    std::jthread thread_;
};

// A baud rate from a termios speed code, 0 for an unusual one.
unsigned baudOfSpeed(unsigned speedCode);
unsigned speedOfBaud(unsigned baud);

}  // namespace norv::test
