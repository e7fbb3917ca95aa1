/*
 * Freezes a forked child at a chosen system call so that a test can act at exactly that moment.
 * The flock, unlinkat and fsync defined at the end compare each call with the global hold, which
 * is armed only in the child, and call stopHere() on a match. That writes a byte for held() to
 * read and blocks until resume() sends one back. The usual order is resume() to start, held(),
 * resume() again, then finish().
 */
#include "HeldChild.h"

#include "Platform/FolderSweep.h"
#include "TestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <string>
#include <system_error>
#include <thread>

namespace norv::test {
namespace {

// What the child stops at; set in the child only.
struct Hold {
    bool armed = false;
    HoldPoint point = HoldPoint::beforeSweepTakes;
    std::filesystem::path folder;
    int heldWrite = -1;
    int resumeRead = -1;
};
Hold hold;

// The callers pass /proc/self/fd/N, which resolves to the path of the open folder. hold.folder is
// resolved as well, so the two can be compared directly.
bool isHeldFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::weakly_canonical(path, error) == hold.folder && !error;
}

bool isBelowHeldFolder(const std::filesystem::path& path) {
    std::error_code error;
    // With /tmp/a held, /tmp/a/b gives "b" and counts, while /tmp/a itself gives "." and /tmp/c
    // gives "../c", which do not.
    const auto relative = std::filesystem::weakly_canonical(path, error).lexically_relative(hold.folder);
    return !error && !relative.empty() && *relative.begin() != ".." && relative != ".";
}

void stopHere() {
    // Disarmed first, so the child stops only once and later matching calls run straight through.
    hold.armed = false;
    // The pipe calls may change errno, which the caller of the wrapped function may still look at.
    const int saved = errno;
    char byte = 'h';
    if (::write(hold.heldWrite, &byte, 1) == 1) {
        while (::read(hold.resumeRead, &byte, 1) < 0 && errno == EINTR) {
        }
    }
    errno = saved;
}

}  // namespace

HeldChild::HeldChild(const std::filesystem::path& folder, HoldPoint point, const std::function<void()>& action) {
    int heldPipe[2];
    int resumePipe[2];
    // On failure pid_ and the descriptors stay -1, so held() returns false and finish() returns
    // -1.
    if (::pipe2(heldPipe, O_CLOEXEC) != 0) return;
    // A socket pair instead of a pipe, because resume() uses send() with MSG_NOSIGNAL, which works
    // only on sockets.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, resumePipe) != 0) {
        ::close(heldPipe[0]);
        ::close(heldPipe[1]);
        return;
    }
    const auto canonical = std::filesystem::weakly_canonical(folder);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(heldPipe[0]);
        ::close(resumePipe[1]);
        char byte = 0;
        while (::read(resumePipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
        hold = Hold{true, point, canonical, heldPipe[1], resumePipe[0]};
        // The child leaves through _exit, so it neither returns into the test nor runs the exit
        // handlers and flushes the stdio buffers it inherited.
        int status = 0;
        try {
            action();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "held child: %s\n", error.what());
            status = 1;
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    ::close(heldPipe[1]);
    ::close(resumePipe[0]);
    // The parent has closed its copy of the write end, so held() reads end of file when the child
    // ends without stopping.
    heldRead_ = heldPipe[0];
    resumeWrite_ = resumePipe[1];
}

HeldChild::~HeldChild() {
    // finish() sets pid_ to -1, so a child already waited for is not signalled again.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        finish();
    }
    if (heldRead_ >= 0) ::close(heldRead_);
    if (resumeWrite_ >= 0) ::close(resumeWrite_);
}

bool HeldChild::held() {
    char byte = 0;
    ssize_t got = 0;
    do {
        got = ::read(heldRead_, &byte, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1;
}

void HeldChild::resume() {
    // A byte sent while the child is running stays in the socket, and a point reached later then
    // does not hold it.
    const char byte = 'r';
    // A child that has ended gives no SIGPIPE.
    [[maybe_unused]] const ssize_t sent = ::send(resumeWrite_, &byte, 1, MSG_NOSIGNAL);
}

int HeldChild::finish() {
    if (pid_ <= 0) return -1;
    resume();  // a child not started or still held goes on
    int status = 0;
    pid_t waited = 0;
    do {
        waited = ::waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    pid_ = -1;
    if (waited < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool holdWaitsFor(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // The braces also zero l_pid, which the F_OFD commands require.
    struct flock range {};
    // Asks about a write lock because a read lock would not conflict with the waiting hold's read
    // lock. Nothing is locked: the kernel reports a conflicting lock in range, or sets l_type to
    // F_UNLCK. The F_OFD form also sees locks held through other descriptors of this same process,
    // where the writer thread runs.
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 1;
    const bool marked = ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    ::close(fd);
    return marked;
}

int writerBesideSweep(const std::filesystem::path& folder, const std::function<void()>& sweep,
                      const std::function<void()>& atHold, HoldPoint point) {
    HeldChild child(folder, point, sweep);
    child.resume();
    // The child ended before its point, so no writer is started.
    if (!child.held()) return child.finish();
    std::thread writer([&] {
        const pole::platform::FolderHold hold(folder);
        atHold();
    });
    const bool waiting = pollUntil([&] { return holdWaitsFor(folder); }, std::chrono::seconds(30));
    // Resumed even when the writer was not seen waiting, since join() could otherwise block on a
    // folder the child still holds.
    child.resume();
    writer.join();
    const int status = child.finish();
    return waiting ? status : -2;
}

}  // namespace norv::test

// The C library's flock, unlinkat and fsync, made as system calls, stopping a HeldChild at its
// point on the way. The program's libraries are linked into the test
// program, so their calls come here.
extern "C" int flock(int fd, int operation) {
    using norv::test::HoldPoint;
    using norv::test::hold;
    // Worked out once, before the call, for both points. LOCK_EX is tested as a bit, so LOCK_EX |
    // LOCK_NB matches too.
    const bool at = hold.armed && (operation & LOCK_EX) != 0 &&
                    norv::test::isHeldFolder("/proc/self/fd/" + std::to_string(fd));
    if (at && hold.point == HoldPoint::beforeSweepTakes) norv::test::stopHere();
    const int result = static_cast<int>(::syscall(SYS_flock, fd, operation));
    // A failed attempt leaves the hold armed for the next one.
    if (at && result == 0 && hold.point == HoldPoint::afterSweepTakes) norv::test::stopHere();
    return result;
}

extern "C" int unlinkat(int dirfd, const char* name, int flags) {
    using norv::test::HoldPoint;
    using norv::test::hold;
    // A direct system call, as calling unlinkat by name would come back here. It runs before the
    // check, so the name is already gone when the child stops.
    const int result = static_cast<int>(::syscall(SYS_unlinkat, dirfd, name, flags));
    if (result == 0 && hold.armed && hold.point == HoldPoint::insideLeftoverRemoval &&
        norv::test::isBelowHeldFolder("/proc/self/fd/" + std::to_string(dirfd)))
        norv::test::stopHere();
    return result;
}

extern "C" int fsync(int fd) {
    using norv::test::HoldPoint;
    using norv::test::hold;
    const int result = static_cast<int>(::syscall(SYS_fsync, fd));
    // Flushing a file inside the folder does not match, since its path differs from the folder's.
    if (result == 0 && hold.armed && hold.point == HoldPoint::afterFolderFlush &&
        norv::test::isHeldFolder("/proc/self/fd/" + std::to_string(fd)))
        norv::test::stopHere();
    return result;
}
