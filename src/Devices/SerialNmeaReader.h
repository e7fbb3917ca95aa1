#pragma once

#include "Platform/SerialPort.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pole {

namespace platform {
class WakeEvent;
}

struct SerialReadTiming {
    std::chrono::milliseconds listenWindow{3000};  // per candidate rate until NMEA is seen
    std::chrono::milliseconds readTimeout{250};
};

// The port could not be opened; error() is the errno.
class SerialOpenError : public std::runtime_error {
public:
    SerialOpenError(const std::string& what, int error) : std::runtime_error(what), error_(error) {}
    int error() const noexcept { return error_; }

private:
    int error_;
};

// Opens `port`, finds a rate at which checksum-valid NMEA arrives (the
// port's own rate, the requested one, then 4800, 9600, 38400, 115200, 19200,
// 57600) and passes on every byte read until stopRequested() is true. All
// callbacks run on the calling thread; setting `wake` ends a pending read at
// once. Throws std::runtime_error with the user's sentence, SerialOpenError
// when the port cannot be opened.
void readSerialNmea(platform::SerialPorts& ports, const std::string& port, unsigned baud,
                    const std::function<bool()>& stopRequested,
                    const std::function<void(std::string_view bytes, unsigned baud)>& onData,
                    const std::function<void(std::string)>& onStatus, const platform::WakeEvent* wake = nullptr,
                    const SerialReadTiming& timing = {});

}  // namespace pole
