#include "Platform/NamedMutex.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using pole::platform::LockResult;
using pole::platform::NamedMutex;

std::string uniqueName() {
    static std::atomic<int> counter{0};
    return "Local\\NORV-Test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// flock's answer to a second open of `file`: 0 when nobody holds it.
int lockErrorOf(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

TEST(NamedMutex, LockFileLivesInAPrivateFolder) {
    const norv::test::TestEnvironment env;  // XDG_RUNTIME_DIR is <env>/runtime
    const fs::path temp = env / "tmp";
    fs::create_directory(temp);
    const norv::test::ScopedEnv tmpdir("TMPDIR", temp.c_str());
    struct Case {
        const char* what;
        bool runtimeSet;
        fs::path folder;
    };
    const Case cases[] = {
        {"runtime folder", true, env / "runtime" / "Ardvane"},
        {"no runtime folder", false, temp / ("Ardvane-locks-" + std::to_string(::getuid()))},
    };
    for (const Case& c : cases) {
        std::optional<norv::test::ScopedEnv> noRuntime;
        if (!c.runtimeSet) noRuntime.emplace("XDG_RUNTIME_DIR", nullptr);
        std::optional<NamedMutex> mutex(std::in_place, "Local\\NORV-Test/../lock 1");
        ASSERT_EQ(mutex->tryLock(), LockResult::Acquired) << c.what;
        // The name's prefix goes; a byte that could leave the folder becomes "_".
        const fs::path file = c.folder / "NORV-Test_.._lock_1.lock";
        EXPECT_TRUE(fs::is_regular_file(file)) << c.what;
        struct stat info {};
        ASSERT_EQ(::stat(c.folder.c_str(), &info), 0) << c.what;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what;
        EXPECT_EQ(lockErrorOf(file), EWOULDBLOCK) << c.what << ": the file is what is held";
        mutex.reset();
        EXPECT_EQ(lockErrorOf(file), 0) << c.what << ": released with its holder";
    }
}

TEST(NamedMutex, ExcludesASecondHolderInTheSameProcess) {
    const std::string name = uniqueName();
    std::optional<NamedMutex> first(std::in_place, name);
    NamedMutex second(name);
    ASSERT_EQ(first->tryLock(), LockResult::Acquired);
    EXPECT_EQ(second.tryLock(), LockResult::Busy);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(second.lockFor(std::chrono::milliseconds(100)), LockResult::Busy);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
    first.reset();
    EXPECT_EQ(second.tryLock(), LockResult::Acquired);
}

TEST(NamedMutex, IsReleasedWhenTheHoldingProcessDies) {
    const std::string name = uniqueName();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NamedMutex mutex(name);
        const char byte = mutex.tryLock() == LockResult::Acquired ? '1' : '0';
        (void)!write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, '1');

    NamedMutex mine(name);
    EXPECT_EQ(mine.tryLock(), LockResult::Busy);
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(mine.lockFor(std::chrono::milliseconds(2000)), LockResult::Acquired);
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
