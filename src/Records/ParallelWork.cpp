#include "Records/ParallelWork.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pole {

namespace {

constexpr std::size_t maxThreads = 8;

}  // namespace

std::size_t availableProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

void runInParallel(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t limit) {
    if (count == 0) return;
    if (limit == 0) limit = std::min(maxThreads, std::max<std::size_t>(2, std::thread::hardware_concurrency()));
    const std::size_t threads = std::min(count, limit);
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::size_t failedAt = count;
    std::exception_ptr failure;
    const auto drain = [&] {
        for (std::size_t index; (index = next.fetch_add(1)) < count;) {
            try {
                work(index);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (index < failedAt) {
                    failedAt = index;
                    failure = std::current_exception();
                }
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    try {
        for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(drain);
    } catch (...) {
        // Fewer helpers than planned: this thread still drains the rest.
    }
    drain();
    for (auto& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace pole
