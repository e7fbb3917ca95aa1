#include "Platform/PrivateFiles.h"

#include "Platform/FileDescriptor.h"
#include "Platform/SystemError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <system_error>

namespace pole::platform {
namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

void createFilesOwnerOnly() {
    ::umask(S_IRWXG | S_IRWXO);
}

bool copyToNewPrivateFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throwSystemError(errno, "open");
    FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (out.get() < 0) {
        if (errno == EEXIST) return false;
        throwSystemError(errno, "open");
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        if (got == 0) {
            if (::fsync(out.get()) == 0 && ::close(out.release()) == 0) return true;
            break;
        }
        if (!writeAll(out.get(), buffer, static_cast<std::size_t>(got))) break;
    }
    const int error = errno;
    ::unlink(target.c_str());
    throw std::system_error(error, std::system_category(), "copy");
}

}  // namespace pole::platform
