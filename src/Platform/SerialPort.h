#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace pole::platform {

class WakeEvent;

// One serial port, open and held exclusively. Failures are std::system_error
// with the errno. Used from one thread; only the WakeEvent given to read()
// is touched from others.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // The rate the line stands at, 0 when it is no usual rate.
    virtual unsigned baudRate() = 0;

    // Raw 8N1 at `baud`: no parity, one stop bit, no flow control, no echo or
    // line-end translation, DTR and RTS raised. False when the driver refuses
    // the rate; the line is then as it was.
    virtual bool configure(unsigned baud) = 0;

    // Drops bytes received and not yet read.
    virtual void clearInput() = 0;

    // Waits at most `timeout` for bytes and returns how many it put into
    // `buffer`: 0 after the timeout or as soon as `wake` is set. A receiver
    // that went away (unplugged, hung up) fails with EIO.
    virtual std::size_t read(std::span<char> buffer, std::chrono::milliseconds timeout, const WakeEvent* wake) = 0;

    // Puts back the line settings found when the port was opened.
    virtual void restore() = 0;
};

// Opens serial ports by their COM names.
class SerialPorts {
public:
    virtual ~SerialPorts() = default;
    // ENOENT for a name the COM table does not map, EBUSY when the port is
    // held, ENOTTY when the device is no terminal.
    virtual std::unique_ptr<SerialPort> open(const std::string& port) = 0;
};

}  // namespace pole::platform
