#pragma once

#include "TestSupport.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace norv::test {

// Another process (keep_writing.py beside this header, in python3's sqlite3)
// that commits a small write to a database file about every millisecond, as
// a second program starting on the same records does. The constructor
// returns once its first commit is in the file.
class OtherWriter {
public:
    explicit OtherWriter(const std::filesystem::path& file) {
        int input[2] = {-1, -1};
        int output[2] = {-1, -1};
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        std::string program = "python3";
        std::string script = (sourceDir() / "tests/support/keep_writing.py").string();
        std::string database = file.string();
        char* arguments[] = {program.data(), script.data(), database.data(), nullptr};
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, arguments, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        stop_ = input[1];
        reports_ = fdopen(output[0], "r");
        ready_ = pid_ > 0 && reports_ && nextLine() == "ready";
    }
    ~OtherWriter() { stop(); }
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;

    // True once it has committed; false when it could not start.
    bool ready() const { return ready_; }

    // Stops it and returns how many writes it committed; -1 when one failed
    // (its message is on standard error) or it never started.
    int stop() {
        if (stop_ >= 0) close(stop_);
        stop_ = -1;
        if (pid_ <= 0) return commits_;
        const std::string last = reports_ ? nextLine() : std::string();
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        if (reports_) fclose(reports_);
        reports_ = nullptr;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !last.empty()) commits_ = std::stoi(last);
        return commits_;
    }

private:
    std::string nextLine() {
        char line[64] = {};
        if (!fgets(line, sizeof line, reports_)) return {};
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    pid_t pid_ = -1;
    int stop_ = -1;
    FILE* reports_ = nullptr;
    bool ready_ = false;
    int commits_ = -1;
};

// While it lives, a transaction of `connection` that has read but not yet
// written waits, before its next statement, until another connection has
// committed to the file. That commit is what keeps SQLite from turning the
// read into a write ("database is locked"); a transaction that began as a
// write never waits here, since no commit can come while it holds the lock.
class CommitAfterFirstRead {
public:
    CommitAfterFirstRead(sqlite3* connection, const std::filesystem::path& file) : connection_(connection) {
        if (sqlite3_open_v2(file.c_str(), &observer_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return;
        sqlite3_busy_timeout(observer_, 5000);
        sqlite3_trace_v2(connection_, SQLITE_TRACE_STMT, &beforeStatement, this);
    }
    ~CommitAfterFirstRead() {
        sqlite3_trace_v2(connection_, 0, nullptr, nullptr);
        sqlite3_close(observer_);
    }
    CommitAfterFirstRead(const CommitAfterFirstRead&) = delete;
    CommitAfterFirstRead& operator=(const CommitAfterFirstRead&) = delete;

    // How often a read transaction waited for a commit, and whether a wait
    // ended without one (the other writer had stopped).
    int waits() const { return waits_; }
    bool missedCommit() const { return missed_; }

private:
    static int beforeStatement(unsigned, void* context, void*, void*) {
        auto& self = *static_cast<CommitAfterFirstRead*>(context);
        const int state = sqlite3_txn_state(self.connection_, "main");
        if (state == SQLITE_TXN_NONE) self.waited_ = false;
        if (state != SQLITE_TXN_READ || self.waited_) return 0;
        // One commit after the transaction's snapshot is enough.
        self.waited_ = true;
        ++self.waits_;
        const auto before = self.dataVersion();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (self.dataVersion() == before) {
            if (std::chrono::steady_clock::now() > deadline) {
                self.missed_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return 0;
    }

    // Changes whenever another connection commits.
    std::int64_t dataVersion() {
        sqlite3_stmt* statement = nullptr;
        std::int64_t version = -1;
        if (sqlite3_prepare_v2(observer_, "PRAGMA data_version", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            version = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return version;
    }

    sqlite3* connection_;
    sqlite3* observer_ = nullptr;
    bool waited_ = false;
    int waits_ = 0;
    bool missed_ = false;
};

// What running a transaction beside another writer came to.
struct BesideOtherWriter {
    std::vector<std::string> failures;  // the messages of the runs that threw
    int waits = 0;                      // transactions that read before they wrote
    bool missedCommit = false;
    int commits = -1;                   // the other writer's, -1 when one failed
};

// Runs `transaction(run)` for run 0 to times - 1 on `connection` while
// another process commits to `file`, each run that reads before it writes
// given a commit in between.
inline BesideOtherWriter runBesideOtherWriter(sqlite3* connection, const std::filesystem::path& file, int times,
                                              const std::function<void(int)>& transaction) {
    BesideOtherWriter result;
    OtherWriter writer(file);
    if (!writer.ready()) {
        result.failures.emplace_back("the other writer did not start");
        return result;
    }
    {
        const CommitAfterFirstRead interleaving(connection, file);
        for (int run = 0; run < times; ++run) {
            try {
                transaction(run);
            } catch (const std::exception& error) {
                result.failures.emplace_back(error.what());
            }
        }
        result.waits = interleaving.waits();
        result.missedCommit = interleaving.missedCommit();
    }
    result.commits = writer.stop();
    return result;
}

}  // namespace norv::test
