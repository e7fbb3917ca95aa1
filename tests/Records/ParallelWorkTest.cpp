#include "Records/ParallelWork.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// While set, threads fail to start, as where the process may start no more.
std::atomic<bool> threadStartsFail{false};

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (threadStartsFail) return EAGAIN;
    return next(thread, attributes, start, argument);
}

namespace {

TEST(ParallelWork, CallsEveryIndexOnceAndRethrowsTheFirstFailureByIndex) {
    struct Case {
        std::size_t count;
        std::vector<std::size_t> failing;
        std::string expected;
    };
    const Case cases[] = {
        {0, {}, "(no error)"},
        {1, {}, "(no error)"},
        {1000, {}, "(no error)"},
        {1000, {999, 3, 500}, "3"},
        {5, {0}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<std::atomic<int>> calls(c.count);
        const auto outcome = norv::test::refusalOf<std::runtime_error>([&] {
            pole::runInParallel(c.count, [&](std::size_t index) {
                ++calls[index];
                for (const auto failing : c.failing)
                    if (index == failing) throw std::runtime_error(std::to_string(index));
            });
        });
        EXPECT_EQ(outcome, c.expected);
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(calls[i].load(), 1) << i;
    }
}

// True once `condition` holds; false after ten seconds.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Where no thread can be started, offers go untaken and end at once: the
// offering thread does the work alone. In a child process of its own, where
// the waiting threads are first made (this test comes before any other offer).
TEST(ParallelWork, OffersGoUntakenWhereNoThreadCanBeStarted) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        threadStartsFail = true;
        int outcome = 0;
        try {
            std::atomic<bool> called{false};
            { pole::HelperOffer offer(2, [&] { called = true; }); }
            { pole::HelperOffer again(1, [&] { called = true; }); }
            outcome = called ? 2 : 0;
        } catch (...) {
            outcome = 3;
        }
        ::_exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: a call was taken; 3: the offer threw";
}

// Offered calls run on other threads, no more of them than offered, and
// the offer's end waits for those under way.
TEST(ParallelWork, OfferedCallsRunElsewhereAndTheOffersEndAwaitsThem) {
    std::atomic<int> entered{0}, left{0}, onCaller{0};
    std::atomic<bool> release{false};
    const auto caller = std::this_thread::get_id();
    {
        pole::HelperOffer offer(2, [&] {
            ++entered;
            if (std::this_thread::get_id() == caller) ++onCaller;
            while (!release) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // still under way when the offer ends
            ++left;
        });
        ASSERT_TRUE(eventually([&] { return entered > 0; })) << "a waiting thread takes the call";
        release = true;
    }
    EXPECT_EQ(left.load(), entered.load());
    EXPECT_LE(entered.load(), 2);
    EXPECT_EQ(onCaller.load(), 0);
}

// A forked child has none of the waiting threads: its offer is never
// taken, and the offer's end withdraws it instead of waiting.
TEST(ParallelWork, AnOfferInAForkedChildEndsUntaken) {
    { pole::HelperOffer warm(1, [] {}); }  // the threads exist in this process
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<bool> called{false};
        { pole::HelperOffer offer(2, [&] { called = true; }); }
        ::_exit(called ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
