/*
 * Supports tests with temporary folders, scoped environment variables, shell commands, file access
 * and child processes interrupted in the middle of a write. Cleanup hangs on object lifetime:
 * destructors delete the folder, restore the variables and kill the stopped child. The sqlite
 * helper builds on the shell quoting and command runner, and both kinds of interrupted writer
 * share one fork helper that differs only in the signal sent. The environment is shared by the
 * whole process, so scopes changing the same variable must nest.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <thread>
#include <utility>

namespace norv::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "norv-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
    // Copied before the change below, because setenv may invalidate the pointer getenv returned.
    // An unset variable leaves previous_ empty, which differs from one set to an empty text.
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value) ::setenv(name_.c_str(), value, 1);
    else ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (previous_) ::setenv(name_.c_str(), previous_->c_str(), 1);
    else ::unsetenv(name_.c_str());
}

namespace {

// The runtime folder exists and is private to the user, as its readers expect.
std::string privateFolder(const std::filesystem::path& path) {
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
}

}  // namespace

// root_ is declared before the three variables, so its folder exists when their paths are built
// and is deleted only after they are restored.
TestEnvironment::TestEnvironment()
    : data_("XDG_DATA_HOME", (root_ / "share").c_str()),
      config_("XDG_CONFIG_HOME", (root_ / "config").c_str()),
      runtime_("XDG_RUNTIME_DIR", privateFolder(root_ / "runtime").c_str()) {}

CommandResult runCommand(const std::string& commandLine) {
    CommandResult result;
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // A command ended by a signal gives -1, the same as a pipe that could not be opened.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // Closes the quote, adds an escaped one and reopens: it's becomes 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

void writeFile(const std::filesystem::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    const std::string text = readFile(path);
    return {text.begin(), text.end()};
}

std::string sqlite(const std::filesystem::path& file, const std::string& sql) {
    const auto result = runCommand("sqlite3 -batch " + shellQuote(file.string()) + " " + shellQuote(sql));
    EXPECT_EQ(result.exitCode, 0) << sql;
    return result.output;
}

bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // Asks once more, since the condition may have come true during the last sleep.
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool isProcessGone(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The process name may itself contain ')', so the last one ends it: in "42 (a) b) Z" it is at
    // 8 and the state letter at 10.
    const auto nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && line.compare(nameEnd + 2, 1, "Z") == 0;
}

namespace {

// Forks a child that runs `action` with its files limited to `limitBytes`;
// a write past the limit makes the child send itself `Signal`.
template <int Signal>
pid_t forkLimitedWriter(std::uint64_t limitBytes, const std::function<void()>& action) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    struct sigaction handler {};
    handler.sa_handler = [](int) { ::kill(::getpid(), Signal); };
    ::sigaction(SIGXFSZ, &handler, nullptr);
    const rlimit size{limitBytes, limitBytes};
    ::setrlimit(RLIMIT_FSIZE, &size);
    // The child must leave through _exit: returning or unwinding into the caller's frames would
    // run the parent's destructors here, deleting its temporary folders.
    try {
        action();
    } catch (...) {
        ::_exit(1);
    }
    ::_exit(0);
}

}  // namespace

bool killedWhileWriting(std::uint64_t limitBytes, const std::function<void()>& action) {
    const pid_t child = forkLimitedWriter<SIGKILL>(limitBytes, action);
    if (child < 0) return false;
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

StoppedWriter::StoppedWriter(std::uint64_t limitBytes, const std::function<void()>& action)
    : pid_(forkLimitedWriter<SIGSTOP>(limitBytes, action)) {
    if (pid_ < 0) return;
    int status = 0;
    // WUNTRACED also reports a stopped child; without it this would wait forever.
    if (::waitpid(pid_, &status, WUNTRACED) != pid_) {
        pid_ = -1;
        return;
    }
    stopped_ = WIFSTOPPED(status);
    // The child has already been reaped, so its id may be reused and must not be signalled later.
    if (!stopped_) pid_ = -1;
}

void StoppedWriter::kill() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Makes a second call, or the destructor after it, do nothing.
    pid_ = -1;
}

std::filesystem::path sourceDir() { return NORV_SOURCE_DIR; }

}  // namespace norv::test
