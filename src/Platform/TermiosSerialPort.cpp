#include "Platform/TermiosSerialPort.h"

#include "Platform/ComPorts.h"
#include "Platform/FileDescriptor.h"
#include "Platform/SystemError.h"
#include "Platform/WakeEvent.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace pole::platform {
namespace {

struct Speed {
    unsigned baud;
    speed_t code;
};

constexpr std::array<Speed, 14> speeds = {{
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
}};

template <typename Call>
int retry(Call call) {
    int result;
    do result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

class TermiosSerialPort : public SerialPort {
public:
    TermiosSerialPort(int fd, const termios& found) : fd_(fd), found_(found) {}

    ~TermiosSerialPort() override {
        // Unread input would reach the next opener of a pseudo-terminal.
        ::tcflush(fd_.get(), TCIOFLUSH);
        ::ioctl(fd_.get(), TIOCNXCL);
    }

    unsigned baudRate() override {
        termios now{};
        if (::tcgetattr(fd_.get(), &now) != 0) throwSystemError(errno, "tcgetattr");
        const speed_t code = ::cfgetispeed(&now);
        const auto it = std::find_if(speeds.begin(), speeds.end(), [code](const Speed& s) { return s.code == code; });
        return it == speeds.end() ? 0 : it->baud;
    }

    bool configure(unsigned baud) override {
        const auto it = std::find_if(speeds.begin(), speeds.end(), [baud](const Speed& s) { return s.baud == baud; });
        termios line{};
        if (it == speeds.end() || ::tcgetattr(fd_.get(), &line) != 0) return false;
        const termios before = line;
        ::cfmakeraw(&line);
        line.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
        line.c_cflag |= CS8 | CLOCAL | CREAD;
        line.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
        // One byte satisfies a read, so with O_NONBLOCK "nothing yet" is
        // EAGAIN and a 0-byte read can only mean the line hung up.
        line.c_cc[VMIN] = 1;
        line.c_cc[VTIME] = 0;
        if (::cfsetispeed(&line, it->code) != 0 || ::cfsetospeed(&line, it->code) != 0) return false;
        if (retry([&] { return ::tcsetattr(fd_.get(), TCSANOW, &line); }) != 0) return false;
        // tcsetattr succeeds when any part was applied: check the speed.
        termios applied{};
        if (::tcgetattr(fd_.get(), &applied) != 0 || ::cfgetispeed(&applied) != it->code ||
            ::cfgetospeed(&applied) != it->code) {
            retry([&] { return ::tcsetattr(fd_.get(), TCSANOW, &before); });
            return false;
        }
        // Pseudo-terminals have no modem lines; that is no reason to refuse.
        const int lines = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(fd_.get(), TIOCMBIS, &lines);
        return true;
    }

    void clearInput() override {
        if (::tcflush(fd_.get(), TCIFLUSH) != 0) throwSystemError(errno, "tcflush");
    }

    std::size_t read(std::span<char> buffer, std::chrono::milliseconds timeout, const WakeEvent* wake) override {
        std::array<pollfd, 2> fds{{{fd_.get(), POLLIN, 0}, {wake ? wake->descriptor() : -1, POLLIN, 0}}};
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(left.count(), 0)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) throwSystemError(errno, "poll");
            if (ready == 0 || fds[1].revents != 0) return 0;
            if (fds[0].revents & POLLNVAL) throwSystemError(EBADF, "poll");
            const bool hungUp = (fds[0].revents & (POLLHUP | POLLERR)) != 0;
            const ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
            if (n > 0) return static_cast<std::size_t>(n);
            // End of file on a terminal: the other end is gone for good.
            if (n == 0 || hungUp) throwSystemError(EIO, "read");
            if (errno != EAGAIN && errno != EINTR) throwSystemError(errno, "read");
        }
    }

    void restore() override {
        if (retry([&] { return ::tcsetattr(fd_.get(), TCSANOW, &found_); }) != 0) throwSystemError(errno, "tcsetattr");
    }

private:
    FileDescriptor fd_;
    termios found_;
};

}  // namespace

TermiosSerialPorts::TermiosSerialPorts(std::filesystem::path deviceFolder) : deviceFolder_(std::move(deviceFolder)) {}

std::unique_ptr<SerialPort> TermiosSerialPorts::open(const std::string& port) {
    const std::string device = comPortDevice(port);
    if (device.empty()) throwSystemError(ENOENT, "no device for this port");
    const std::filesystem::path path = deviceFolder_ / device;
    // Non-blocking, so neither a missing carrier nor a FIFO can hold us here.
    FileDescriptor fd(retry([&] { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }));
    if (fd.get() < 0) throwSystemError(errno, "open");
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throwSystemError(errno, "fstat");
    if (!S_ISCHR(info.st_mode)) throwSystemError(ENOTTY, "not a terminal");
    if (retry([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) {
        throwSystemError(errno == EWOULDBLOCK ? EBUSY : errno, "flock");
    }
    termios found{};
    if (::tcgetattr(fd.get(), &found) != 0) throwSystemError(errno, "tcgetattr");
    if (::ioctl(fd.get(), TIOCEXCL) != 0) throwSystemError(errno, "TIOCEXCL");
    return std::make_unique<TermiosSerialPort>(fd.release(), found);
}

std::shared_ptr<SerialPorts> systemSerialPorts() {
    return std::make_shared<TermiosSerialPorts>(serialDeviceFolder());
}

}  // namespace pole::platform
