#include "Platform/ChildProcess.h"

#include "TestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pole::platform::ChildProcess;

std::unique_ptr<ChildProcess> shell(const std::string& script, const std::vector<std::string>& more = {},
                                    const std::vector<std::string>& environment = {}) {
    std::vector<std::string> arguments{"sh", "-c", script, "sh"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return std::make_unique<ChildProcess>("/bin/sh", arguments, environment);
}

std::optional<int> waitForExit(ChildProcess& child) {
    std::optional<int> status;
    norv::test::pollUntil([&] { return (status = child.exitStatus()).has_value(); }, 10s);
    return status;
}

TEST(ChildProcess, ReportsTheExitStatus) {
    const auto child = shell("exit 17");
    EXPECT_EQ(waitForExit(*child), 17);
    EXPECT_EQ(child->exitStatus(), 17);  // stays once reaped

    const auto killed = shell("kill -KILL $$");
    EXPECT_EQ(waitForExit(*killed), -1);
}

// The one process this one started that has not ended, found in /proc by
// its parent's id.
pid_t runningChild() {
    std::vector<pid_t> found;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(it->path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state parent ..."; the name may hold blanks and parentheses.
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == ::getpid() && state != "Z") found.push_back(std::stoi(name));
    }
    EXPECT_EQ(found.size(), 1u) << ::testing::PrintToString(found);
    return found.size() == 1 ? found.front() : -1;
}

// Each descriptor of a process and what it refers to.
std::map<std::string, std::string> descriptors(pid_t pid) {
    std::map<std::string, std::string> found;
    std::error_code error;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end; !error && it != end;
         it.increment(error)) {
        found[it->path().filename().string()] = fs::read_symlink(it->path(), error).string();
    }
    return found;
}

TEST(ChildProcess, InheritsNoDescriptorButNullStandardStreams) {
    const int leaked = ::open("/dev/null", O_RDONLY);  // without close-on-exec
    ASSERT_GE(leaked, 3);
    ChildProcess child("/bin/sleep", {"sleep", "60"});
    ::close(leaked);
    const pid_t pid = runningChild();
    ASSERT_GT(pid, 0);
    const std::map<std::string, std::string> expected{{"0", "/dev/null"}, {"1", "/dev/null"}, {"2", "/dev/null"}};
    // Seen from /proc once the program runs.
    EXPECT_TRUE(norv::test::pollUntil([&] { return descriptors(pid) == expected; }, 5s))
        << ::testing::PrintToString(descriptors(pid));
}

TEST(ChildProcess, RunsInItsOwnGroupWithTheGivenEnvironment) {
    norv::test::TempDir dir;
    const fs::path report = dir / "report";
    const auto child = [&] {
        norv::test::ScopedEnv replaced("NORV_CHILD_REPLACED", "parent");
        norv::test::ScopedEnv kept("NORV_CHILD_KEPT", "kept");
        return shell("echo \"$NORV_CHILD_REPLACED $NORV_CHILD_KEPT\" > \"$1\"; exec sleep 60", {report.string()},
                     {"NORV_CHILD_REPLACED=child"});
    }();
    const pid_t pid = runningChild();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::getpgid(pid), pid);
    ASSERT_TRUE(norv::test::pollUntil(
        [&] {
            std::error_code error;
            return fs::file_size(report, error) > 0 && !error && norv::test::readFile(report).ends_with("\n");
        },
        10s));
    EXPECT_EQ(norv::test::readFile(report), "child kept\n");
}

TEST(ChildProcess, DiesWhenDestroyedOrWhenItsThreadEnds) {
    pid_t destroyed = -1;
    {
        const auto child = shell("exec sleep 60");
        destroyed = runningChild();
    }
    ASSERT_GT(destroyed, 0);
    EXPECT_TRUE(norv::test::isProcessGone(destroyed));

    // The death signal follows the thread that started the child.
    std::unique_ptr<ChildProcess> orphan;
    std::thread([&] { orphan = shell("exec sleep 60"); }).join();
    EXPECT_EQ(waitForExit(*orphan), -1);
}

TEST(ChildProcess, ExecFailureIsTheErrno) {
    try {
        ChildProcess("/nonexistent/program", {"program"});
        ADD_FAILURE() << "started";
    } catch (const pole::platform::ChildIsolationError& error) {
        ADD_FAILURE() << "isolation failed: " << error.what();
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
}

}  // namespace
