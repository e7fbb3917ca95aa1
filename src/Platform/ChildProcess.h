#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>
#include <sys/types.h>

namespace pole::platform {

// The child was started but could not be put in its own process group or
// tied to its parent's life.
class ChildIsolationError : public std::system_error {
public:
    using std::system_error::system_error;
};

// A program run from an argument vector (no shell, no PATH search) in a
// process group of its own, killed when the thread that started it ends
// (PR_SET_PDEATHSIG), with standard input and output on /dev/null and no
// other inherited descriptor. Destroying it kills the group when the child
// still runs.
class ChildProcess {
public:
    // `arguments` starts with the name the child sees as argv[0];
    // `environment` entries ("NAME=value") replace or extend the parent's.
    // Throws std::system_error with the errno when fork or exec fails, and
    // ChildIsolationError when isolating the child fails.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Never blocks: empty while the child runs, else its exit status, or -1
    // when a signal ended it. Throws std::system_error when waiting fails.
    std::optional<int> exitStatus();

    // Kills the child's process group (idempotent).
    void kill() noexcept;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace pole::platform
