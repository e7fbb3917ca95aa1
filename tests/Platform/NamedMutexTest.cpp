#include "Platform/NamedMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using pole::platform::LockResult;
using pole::platform::NamedMutex;

std::string uniqueName() {
    static std::atomic<int> counter{0};
    return "Local\\NORV-Test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

TEST(NamedMutex, LockFileLivesInAPrivateFolder) {
    const std::string name = uniqueName();
    NamedMutex mutex(name);
    ASSERT_EQ(mutex.tryLock(), LockResult::Acquired);
    const auto path = NamedMutex::lockFilePath(name);
    EXPECT_EQ(path.filename().string().find('\\'), std::string::npos);
    EXPECT_TRUE(path.filename().string().starts_with("NORV-Test-"));
    struct stat info {};
    ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(NamedMutex, ExcludesASecondHolderInTheSameProcess) {
    const std::string name = uniqueName();
    NamedMutex first(name);
    NamedMutex second(name);
    ASSERT_EQ(first.tryLock(), LockResult::Acquired);
    EXPECT_EQ(second.tryLock(), LockResult::Busy);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(second.lockFor(std::chrono::milliseconds(100)), LockResult::Busy);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
    first.unlock();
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
