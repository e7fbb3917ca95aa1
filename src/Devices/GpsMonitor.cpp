/*
 * Runs a serial GPS receiver on a background thread and keeps a copyable picture of what it has
 * sent. start() launches run(), which hands each block of bytes to the NMEA parser and publishes
 * the resulting snapshot, counters and raw lines under the mutex; state() copies them out. The
 * running flag is a separate atomic that run() clears as its last step. The thread object has no
 * lock, so start(), requestStop() and stop() must not run concurrently.
 */
#include "Devices/GpsMonitor.h"

#include "Devices/NmeaStatusParser.h"
#include "Devices/UnixSeconds.h"

#include <chrono>
#include <exception>
#include <utility>

namespace pole {

GpsMonitor::GpsMonitor(std::shared_ptr<platform::SerialPorts> ports, SerialReadTiming timing)
    : ports_(std::move(ports)), timing_(timing) {}

GpsMonitor::~GpsMonitor() { stop(); }

void GpsMonitor::start(std::string port, unsigned baud, double uereMeters) {
    if (running_.load()) return;
    // A reader that ended by itself is no longer running but still has to be joined before the
    // thread object is reused.
    if (reader_.joinable()) {
        requestStop();
        reader_.join();
    }
    // Only after the join: a wake-up left from the last stop would otherwise disturb the new
    // session.
    wake_.reset();
    {
        std::lock_guard lock(mutex_);
        state_ = GpsMonitorState{};
        state_.status = "Opening " + port + "...";
        rawLine_.clear();
    }
    // Set before the thread exists. Set afterwards, it could overwrite the false of a reader that
    // had already failed.
    running_.store(true);
    try {
        reader_ = std::jthread([this, port = std::move(port), baud, uereMeters](std::stop_token stop) {
            run(stop, port, baud, uereMeters);
        });
    } catch (...) {
        running_.store(false);
        throw;
    }
}

void GpsMonitor::requestStop() {
    if (!reader_.joinable()) return;
    // The request precedes the wake-up so that the woken reader finds it.
    reader_.request_stop();
    wake_.set();
}

void GpsMonitor::stop() {
    requestStop();
    if (reader_.joinable()) reader_.join();
}

GpsMonitorState GpsMonitor::state() const {
    std::lock_guard lock(mutex_);
    GpsMonitorState copy = state_;
    // state_.running is not maintained; the atomic supplies the value.
    copy.running = running_.load();
    return copy;
}

void GpsMonitor::setStatus(std::string status) {
    std::lock_guard lock(mutex_);
    state_.status = std::move(status);
}

void GpsMonitor::run(std::stop_token stop, const std::string& port, unsigned baud, double uereMeters) {
    NmeaStatusParser parser(uereMeters);
    auto onData = [&](std::string_view bytes, unsigned rate) {
        // The parser belongs to this thread, so parsing needs no lock and does not hold up
        // state().
        parser.feed(bytes, unixSecondsNow());
        std::lock_guard lock(mutex_);
        state_.baud = rate;
        state_.bytesReceived += bytes.size();
        state_.lastDataTime = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
        state_.snapshot = parser.snapshot(unixSecondsNow());
        appendRaw(bytes);
    };
    try {
        readSerialNmea(
            *ports_, port, baud, [&] { return stop.stop_requested(); }, onData,
            [this](std::string status) { setStatus(std::move(status)); }, &wake_, timing_);
        setStatus("Stopped - serial port released");
    } catch (const SerialOpenError& error) {
        // Error number and text change under one lock, so no copy shows one without the other.
        // setStatus() would lock the same mutex again.
        std::lock_guard lock(mutex_);
        state_.openError = error.error();
        state_.status = std::string("Stopped: ") + error.what();
    } catch (const std::exception& error) {
        // An exception after a stop request counts as a normal stop.
        setStatus(stop.stop_requested() ? "Stopped - serial port released" : std::string("Stopped: ") + error.what());
    } catch (...) {
        setStatus("Stopped: serial reader failed");
    }
    // Cleared last, so whoever sees the monitor stopped also finds its final status.
    running_.store(false);
}

void GpsMonitor::appendRaw(std::string_view bytes) {
    for (const char byte : bytes) {
        if (byte == '\r' || byte == '\n') {
            // Skips empty lines, so CR LF ends one line and not two.
            if (!rawLine_.empty()) {
                state_.rawLines.push_back(std::move(rawLine_));
                if (state_.rawLines.size() > maxRawLines) state_.rawLines.pop_front();
            }
            rawLine_.clear();
        } else if (byte < 0x20 || byte > 0x7e) {
            if (rawLine_.empty()) rawLine_ = "[Non-ASCII input]";
        } else if (rawLine_.size() < maxRawLineLength) {
            rawLine_.push_back(byte);
        }
    }
}

}  // namespace pole
