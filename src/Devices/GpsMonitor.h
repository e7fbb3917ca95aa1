#pragma once

#include "Devices/GpsSnapshot.h"
#include "Devices/SerialNmeaReader.h"
#include "Platform/SerialPort.h"
#include "Platform/WakeEvent.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace pole {

// What a GpsMonitor has heard, copied out for the UI.
struct GpsMonitorState {
    bool running = false;
    std::uint32_t baud = 0;  // rate of the last bytes, 0 before any
    std::uint64_t bytesReceived = 0;
    std::string status = "Stopped";
    std::deque<std::string> rawLines;  // the last 150, oldest first, each at most 1024 characters
    GpsSnapshot snapshot;
    std::int64_t lastDataTime = 0;  // steady clock, nanoseconds; 0 before any data
    int openError = 0;              // errno when the port could not be opened
};

// Keeps one serial receiver open on a thread of its own and publishes what
// it hears. Everything the UI reads is copied under one mutex; a stop
// request ends even a pending read at once.
class GpsMonitor {
public:
    static constexpr std::size_t maxRawLines = 150;
    static constexpr std::size_t maxRawLineLength = 1024;

    explicit GpsMonitor(std::shared_ptr<platform::SerialPorts> ports, SerialReadTiming timing = {});
    ~GpsMonitor();
    GpsMonitor(const GpsMonitor&) = delete;
    GpsMonitor& operator=(const GpsMonitor&) = delete;

    // Does nothing while running. Throws only when no thread can be made.
    void start(std::string port, unsigned baud, double uereMeters);
    // Does not wait.
    void requestStop();
    // Waits until the port is closed.
    void stop();
    GpsMonitorState state() const;
    bool isRunning() const { return running_.load(); }

private:
    void run(std::stop_token stop, const std::string& port, unsigned baud, double uereMeters);
    void setStatus(std::string status);
    void appendRaw(std::string_view bytes);  // under the mutex

    std::shared_ptr<platform::SerialPorts> ports_;
    SerialReadTiming timing_;
    platform::WakeEvent wake_;
    std::string rawLine_;  // the line being received, under the mutex

    mutable std::mutex mutex_;
    GpsMonitorState state_;
    std::atomic<bool> running_{false};
    std::jthread reader_;
};

}  // namespace pole
