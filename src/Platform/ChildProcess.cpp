/*
 * Starts a program with fork and execve and follows it until it is reaped. The constructor
 * prepares all strings, forks, and then blocks on a pipe that either closes at a successful exec
 * or brings the child's errno, so a failed exec is thrown from the constructor. exitStatus, kill
 * and the destructor share pid_ and status_: once status_ is set, the process id may belong to
 * another process and is not used again.
 */
#include "Platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pole::platform {
namespace {

// What the child reports through its close-on-exec pipe before it gives up.
struct ChildFailure {
    int stage;  // 0 isolation, 1 exec
    int error;
};

// Names are matched up to and including the equals sign, so an extra "PATH=/bin" drops the
// parent's PATH entry but not one called PATHS. The extras go last in the order given, repeats
// included.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& e) {
            const std::size_t equals = e.find('=');
            return text.starts_with(equals == std::string::npos ? e + "=" : e.substr(0, equals + 1));
        });
        if (!replaced) merged.emplace_back(text);
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// execve wants a list that ends in a null pointer. The pointers lead into texts, which must stay
// alive and unchanged until the fork.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Runs in the forked child: async-signal-safe calls only.
[[noreturn]] void becomeChild(pid_t parent, int report, const char* program, char* const* argv, char* const* envp,
                              int descriptorLimit) {
    // errno is taken before write can change it. _exit skips the exit handlers and stream buffers
    // copied from the parent, which would otherwise run or be flushed twice.
    auto giveUp = [report](int stage) {
        const ChildFailure failure{stage, errno};
        [[maybe_unused]] const ssize_t written = ::write(report, &failure, sizeof failure);
        ::_exit(127);
    };
    // The signal mask and ignored signals survive exec, so both are reset or the program would
    // inherit them.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    if (::setpgid(0, 0) != 0) giveUp(0);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) giveUp(0);
    // The parent may have gone before the death signal was armed.
    if (::getppid() != parent) ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0) giveUp(0);
    // null may itself be 0, 1 or 2 when the parent had that descriptor closed; dup2 onto itself
    // changes nothing, and the close below is then skipped.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::dup2(null, fd) < 0) giveUp(0);
    }
    if (null > 2) ::close(null);
    // Everything above 2 (the report pipe included) closes at exec.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < descriptorLimit; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::execve(program, argv, envp);
    giveUp(1);
    ::_exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
    // Everything the child needs is made before the fork.
    std::vector<std::string> argumentTexts = arguments;
    std::vector<std::string> environmentTexts = mergedEnvironment(environment);
    const std::vector<char*> argv = pointers(argumentTexts);
    const std::vector<char*> envp = pointers(environmentTexts);
    rlimit limit{};
    // Bounds the child's fallback loop: an unlimited or very high limit counts as 65536, an
    // unreadable one as 1024.
    const int descriptorLimit =
        ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536)) : 1024;

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) throw std::system_error(errno, std::system_category(), "pipe2");
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) becomeChild(parent, report[1], program.c_str(), argv.data(), envp.data(), descriptorLimit);
    // Saved at once, since the close below may change errno.
    const int forkError = errno;
    ::close(report[1]);
    if (pid_ < 0) {
        ::close(report[0]);
        throw std::system_error(forkError, std::system_category(), "fork");
    }
    // Both sides set the group, so a kill right after this reaches it.
    ::setpgid(pid_, pid_);

    ChildFailure failure{};
    ssize_t n;
    // Returns 0 once exec has closed the child's end. That works only because the parent has
    // closed its own copy of report[1]; with it open, the read would never end.
    do n = ::read(report[0], &failure, sizeof failure);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == sizeof failure) {
        ::waitpid(pid_, nullptr, 0);  // it has called _exit already
        pid_ = -1;
        if (failure.stage == 0) throw ChildIsolationError(failure.error, std::system_category(), "isolate");
        throw std::system_error(failure.error, std::system_category(), "exec");
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ < 0 || status_) return;
    kill();
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(200);
    // Gives the killed child up to 200 ms to be reaped here, so the extra thread is needed only
    // for one that does not die.
    while (steady_clock::now() < deadline) {
        if (::waitpid(pid_, nullptr, WNOHANG) != 0) return;
        std::this_thread::sleep_for(milliseconds(1));
    }
    // Stuck in a driver (uninterruptible sleep): reap it whenever it dies.
    std::thread([pid = pid_] { ::waitpid(pid, nullptr, 0); }).detach();
}

std::optional<int> ChildProcess::exitStatus() {
    if (status_ || pid_ < 0) return status_;
    int status = 0;
    pid_t reaped;
    do reaped = ::waitpid(pid_, &status, WNOHANG);
    while (reaped < 0 && errno == EINTR);
    if (reaped < 0) throw std::system_error(errno, std::system_category(), "waitpid");
    if (reaped == 0) return std::nullopt;
    // waitpid has now reaped the child, so the result is kept: asking again would fail with
    // ECHILD.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
}

void ChildProcess::kill() noexcept {
    if (pid_ < 0 || status_) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
}

}  // namespace pole::platform
