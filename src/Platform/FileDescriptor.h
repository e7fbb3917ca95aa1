#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace pole::platform {

// Owns an open file descriptor (or -1) and closes it when it goes away.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Hands the descriptor over; this object no longer closes it.
    int release() { return std::exchange(fd_, -1); }
    // Closes the descriptor held and takes `fd` instead.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

namespace detail {

// Moves exactly `size` bytes with `call` (read or write), going on after an
// interruption or a partial transfer; false when the file ends or fails first.
template <typename Byte, typename Call>
bool transferFully(Call call, int fd, Byte* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = call(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace detail

// Reads exactly `size` bytes unless the file ends or fails first.
inline bool readFully(int fd, std::uint8_t* data, std::size_t size) {
    return detail::transferFully(::read, fd, data, size);
}

// Writes all `size` bytes unless the file fails first.
inline bool writeFully(int fd, const std::uint8_t* data, std::size_t size) {
    return detail::transferFully(::write, fd, data, size);
}

}  // namespace pole::platform
