/*
 * Finds the baud rate at which a port delivers valid NMEA and carries the answer through a process
 * exit status. The search opens the port, listens at each candidate rate in turn and afterwards
 * restores the port's settings. The two status functions are inverses through a rate's position in
 * supportedBaudRates, so both processes must use the same table.
 */
#include "Devices/PortProbe.h"

#include "Devices/NmeaFixParser.h"
#include "Devices/UnixSeconds.h"
#include "Platform/ComPorts.h"

#include <algorithm>
#include <array>
#include <vector>

namespace pole {
namespace {

constexpr int firstRateStatus = 10;

std::vector<unsigned> candidateRates(unsigned requested, unsigned current) {
    std::vector<unsigned> rates;
    // Order is priority, and a repeated rate keeps its first place so that no window is spent on
    // it twice.
    for (unsigned rate : {requested, current, 9600u, 4800u, 115200u, 38400u, 19200u, 57600u}) {
        if (isSupportedBaudRate(rate) && std::find(rates.begin(), rates.end(), rate) == rates.end()) {
            rates.push_back(rate);
        }
    }
    return rates;
}

bool hearsNmea(platform::SerialPort& line, const PortProbeTiming& timing) {
    // A new parser for each rate keeps a sentence begun at the previous one from counting. Only
    // sawValidSentence is read, so the UERE of 0 has no effect.
    NmeaFixParser parser(0.0);
    std::array<char, 2048> buffer{};
    const auto deadline = std::chrono::steady_clock::now() + timing.window;
    while (std::chrono::steady_clock::now() < deadline) {
        std::size_t count = 0;
        try {
            count = line.read(buffer, timing.readTimeout, nullptr);
        } catch (const std::system_error&) {
            // A read error gives up this rate only; the caller goes on to the next.
            return false;
        }
        parser.feed(std::string_view(buffer.data(), count), unixSecondsNow());
        if (parser.sawValidSentence()) return true;
    }
    return false;
}

}  // namespace

int probeSerialPort(platform::SerialPorts& ports, const std::string& port, unsigned requestedBaud,
                    const PortProbeTiming& timing) {
    if (!isValidComPort(port)) return 1;
    std::unique_ptr<platform::SerialPort> line;
    unsigned current = 0;
    try {
        line = ports.open(port);
        current = line->baudRate();
    } catch (const std::exception&) {
        return 1;
    }
    int result = 1;
    for (unsigned rate : candidateRates(requestedBaud, current)) {
        if (line->configure(rate) && hearsNmea(*line, timing)) {
            result = static_cast<int>(rate);
            break;
        }
    }
    try {
        line->restore();
    } catch (const std::exception&) {
        // The answer stands; the port keeps the last rate tried.
    }
    return result;
}

int probeExitStatus(int probeResult) {
    if (probeResult <= 0) return 1;
    const auto it = std::find(supportedBaudRates.begin(), supportedBaudRates.end(), static_cast<unsigned>(probeResult));
    if (it == supportedBaudRates.end()) return 1;
    // The third supported rate has index 2 and becomes status 12, which baudFromProbeExitStatus
    // turns back with 12 - 10 = 2.
    return firstRateStatus + static_cast<int>(it - supportedBaudRates.begin());
}

unsigned baudFromProbeExitStatus(int status) {
    const int index = status - firstRateStatus;
    if (index < 0 || index >= static_cast<int>(supportedBaudRates.size())) return 0;
    return supportedBaudRates[static_cast<std::size_t>(index)];
}

}  // namespace pole
