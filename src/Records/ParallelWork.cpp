#include "Records/ParallelWork.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pole {

namespace {

constexpr std::size_t maxThreads = 8;

}  // namespace

struct HelperOffer::Job {
    std::function<void()> call;
    std::size_t untaken;
    std::size_t running = 0;
};

namespace {

// The waiting threads, made on first use and never ended: they wait until
// the process exits. A forked child has none of them.
class WaitingThreads {
public:
    static WaitingThreads& shared() {
        static WaitingThreads* const threads =
            new WaitingThreads(std::clamp<std::size_t>(availableProcessors() - 1, 1, 4));
        return *threads;
    }

    void offer(HelperOffer::Job* job) {
        if (::getpid() != process_ || threads_ == 0 || job->untaken == 0) return;
        {
            const std::lock_guard lock(lock_);
            queue_.push_back(job);
        }
        offered_.notify_all();
    }

    void withdraw(HelperOffer::Job* job) {
        if (::getpid() != process_) return;
        std::unique_lock lock(lock_);
        std::erase(queue_, job);
        ended_.wait(lock, [job] { return job->running == 0; });
    }

private:
    explicit WaitingThreads(std::size_t count) : process_(::getpid()) {
        for (; threads_ < count; ++threads_) {
            try {
                std::thread([this] { serve(); }).detach();
            } catch (const std::system_error&) {
                break;  // the threads made serve alone; with none, offers go untaken
            }
        }
    }

    void serve() noexcept {
        std::unique_lock lock(lock_);
        for (;;) {
            offered_.wait(lock, [this] { return !queue_.empty(); });
            HelperOffer::Job* job = queue_.front();
            if (--job->untaken == 0) queue_.pop_front();
            ++job->running;
            lock.unlock();
            job->call();
            lock.lock();
            --job->running;
            ended_.notify_all();
        }
    }

    const pid_t process_;
    std::size_t threads_ = 0;
    std::mutex lock_;
    std::condition_variable offered_, ended_;
    std::deque<HelperOffer::Job*> queue_;
};

}  // namespace

HelperOffer::HelperOffer(std::size_t helpers, std::function<void()> job)
    : job_(std::make_unique<Job>(Job{std::move(job), helpers})) {
    WaitingThreads::shared().offer(job_.get());
}

HelperOffer::~HelperOffer() { WaitingThreads::shared().withdraw(job_.get()); }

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
