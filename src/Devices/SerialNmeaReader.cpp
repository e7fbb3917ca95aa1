/*
 * Reads NMEA from a serial port whose speed need not be known. The candidate rates are tried in
 * turn, each for one listening window, and the first that yields a valid sentence is kept until a
 * stop is requested or the port fails. Port errors become sentences for the user, while a
 * requested stop ends in a plain return.
 */
#include "Devices/SerialNmeaReader.h"

#include "Devices/NmeaFixParser.h"
#include "Devices/UnixSeconds.h"
#include "Platform/ComPorts.h"
#include "Platform/SystemError.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace pole {
namespace {

// The first occurrence of a rate keeps its place: current 9600 and requested 4800 give 9600, 4800,
// 38400, 115200, 19200, 57600. A current rate of 0 is dropped by the range test.
std::vector<unsigned> readerRates(unsigned current, unsigned requested) {
    std::vector<unsigned> rates;
    for (unsigned rate : {current, requested, 4800u, 9600u, 38400u, 115200u, 19200u, 57600u}) {
        if (rate < 1200 || rate > 921600 || std::find(rates.begin(), rates.end(), rate) != rates.end()) continue;
        rates.push_back(rate);
    }
    return rates;
}

std::runtime_error failure(const std::string& what, const std::system_error& error) {
    return std::runtime_error(what + platform::systemErrorSuffix(error));
}

}  // namespace

void readSerialNmea(platform::SerialPorts& ports, const std::string& port, unsigned baud,
                    const std::function<bool()>& stopRequested,
                    const std::function<void(std::string_view bytes, unsigned baud)>& onData,
                    const std::function<void(std::string)>& onStatus, const platform::WakeEvent* wake,
                    const SerialReadTiming& timing) {
    if (!isValidComPort(port)) throw std::runtime_error("Select a valid COM port.");
    if (stopRequested()) return;

    std::unique_ptr<platform::SerialPort> line;
    try {
        line = ports.open(port);
    } catch (const std::system_error& error) {
        throw SerialOpenError(
            failure("Cannot open " + port + ". Close other GPS software or check the connection", error).what(),
            error.code().value());
    }
    unsigned current = 0;
    try {
        current = line->baudRate();
    } catch (const std::system_error& error) {
        throw failure("Cannot read serial settings", error);
    }

    std::array<char, 2048> buffer{};
    for (unsigned rate : readerRates(current, baud)) {
        if (stopRequested()) return;
        // A rate the port refuses is passed over without spending a listening window on it.
        if (!line->configure(rate)) continue;
        try {
            // Bytes that came in at the previous rate must not reach the parser for this one.
            line->clearInput();
        } catch (const std::system_error& error) {
            throw failure("Cannot clear serial input", error);
        }
        onStatus("Listening on " + port + " at " + std::to_string(rate) + " baud");

        // Each rate gets a new parser, so a valid sentence counts only for the rate it was heard
        // at.
        NmeaFixParser parser(0.0);
        bool detected = false;
        const auto deadline = std::chrono::steady_clock::now() + timing.listenWindow;
        // The deadline limits only the search; once NMEA was detected, silence no longer ends the
        // loop.
        while (!stopRequested() && (detected || std::chrono::steady_clock::now() < deadline)) {
            std::size_t count = 0;
            try {
                count = line->read(buffer, timing.readTimeout, wake);
            } catch (const std::system_error& error) {
                throw failure("Cannot read GPS receiver", error);
            }
            if (count == 0) continue;
            const std::string_view bytes(buffer.data(), count);
            parser.feed(bytes, unixSecondsNow());
            // Bytes are passed on before detection too, so the callback may get noise from a wrong
            // rate.
            onData(bytes, rate);
            if (!detected && parser.sawValidSentence()) {
                detected = true;
                onStatus("Receiving NMEA on " + port + " at " + std::to_string(rate) + " baud");
            }
        }
        if (stopRequested()) return;
    }
    throw std::runtime_error("No checksum-valid NMEA detected. Check receiver, port and baud settings.");
}

}  // namespace pole
