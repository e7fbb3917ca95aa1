#pragma once

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace norv::test {

// A fresh private folder under the system temporary folder, removed with
// everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable (removes it for a null value) until the end
// of the scope, then puts back what it was.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// A private folder that stands in for the user's folders while the object
// lives: XDG_DATA_HOME is <root>/share, XDG_CONFIG_HOME <root>/config (both
// left for the program to create) and XDG_RUNTIME_DIR, where lock files go,
// <root>/runtime (created, mode 0700), so tests running in parallel never meet
// in the user's home or on a lock.
// Arguments of a program's main, kept alive for as long as it runs.
struct Arguments {
    explicit Arguments(std::vector<std::string> list) : texts(std::move(list)) {
        for (auto& text : texts) pointers.push_back(text.data());
        pointers.push_back(nullptr);
        count = static_cast<int>(texts.size());
    }
    std::vector<std::string> texts;
    std::vector<char*> pointers;
    int count = 0;
};

class TestEnvironment {
public:
    TestEnvironment();

    const std::filesystem::path& path() const { return root_.path(); }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return root_ / name; }

private:
    TempDir root_;
    ScopedEnv data_;
    ScopedEnv config_;
    ScopedEnv runtime_;
};

struct CommandResult {
    int exitCode = -1;
    std::string output;  // standard output only
};

// Runs a command line through /bin/sh and captures its standard output.
CommandResult runCommand(const std::string& commandLine);

// Quotes a text for use as one word of a /bin/sh command line.
std::string shellQuote(const std::string& text);

void writeFile(const std::filesystem::path& path, std::string_view content);
std::string readFile(const std::filesystem::path& path);
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);

// Runs SQL (or a dot command) on a database file with the sqlite3 tool and
// returns its output; a failing run fails the test.
std::string sqlite(const std::filesystem::path& file, const std::string& sql);

// The what() text when `f` throws an E; "(no error)" when it returns, and
// "(other exception) " and the text when it throws anything else.
template <typename E>
std::string refusalOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("(other exception) ") + e.what();
    }
    return "(no error)";
}

// Checks `condition` (without an event loop) until it holds or `timeout` has
// passed; returns its last answer.
bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// True when no process has the id, or only a zombie nobody has reaped.
bool isProcessGone(int pid);

// Runs `action` in a child process that dies by SIGKILL, like a crash at
// that step, as soon as it writes past `limitBytes` of any one file. True
// when the child died so (false when `action` finished or threw first).
bool killedWhileWriting(std::uint64_t limitBytes, const std::function<void()>& action);

// Runs `action` in a child process that stops (SIGSTOP) as soon as it
// writes past `limitBytes` of any one file: a writer still alive in the
// middle of its write, holding what it held. Goes with SIGKILL when
// killed or destroyed.
class StoppedWriter {
public:
    StoppedWriter(std::uint64_t limitBytes, const std::function<void()>& action);
    ~StoppedWriter() { kill(); }
    StoppedWriter(const StoppedWriter&) = delete;
    StoppedWriter& operator=(const StoppedWriter&) = delete;

    // True once the child stopped in its write (false when it ended first).
    bool stopped() const { return stopped_; }
    void kill();

private:
    int pid_ = -1;
    bool stopped_ = false;
};

// Root of the source tree (for scripts and golden files).
std::filesystem::path sourceDir();

// While it lives, writes of this process past `bytes` in any file fail as
// on a full disk (EFBIG; SIGXFSZ ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : previousSignal_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limited = before_;
        limited.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return active_; }

private:
    rlimit before_{};
    void (*previousSignal_)(int);
    bool active_ = false;
};

}  // namespace norv::test
