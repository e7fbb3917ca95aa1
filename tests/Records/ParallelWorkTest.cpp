#include "Records/ParallelWork.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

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

}  // namespace
