#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace pole {

// Calls work(0) ... work(count - 1) on a few threads and returns when every
// call has ended. The first exception thrown (by index order of the calls
// that failed, not by time) is rethrown afterwards; the other calls still run.
// At most `threads` threads run at once, the calling thread among them; 0
// means as many as the machine has processors (at least 2, at most 8), which
// suits work that mostly waits for the disk.
void runInParallel(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t threads = 0);

// Offers a job to a few threads kept waiting in the process for short
// computing work (a few milliseconds, such as a drawing's bitmap): a thread
// made for such work often starts on its maker's processor and moves to an
// idle one only milliseconds later, while a waiting one wakes on an idle
// processor at once. Up to `helpers` calls of `job` are taken, as threads
// come free. A call may never be taken (the threads busy, none made, or none
// in a forked child), so the offering thread must be able to do all the
// work itself. When the offer goes, what was not taken is withdrawn and the
// calls under way are awaited, so it must not go inside its own job. `job`
// must not throw.
class HelperOffer {
public:
    HelperOffer(std::size_t helpers, std::function<void()> job);
    ~HelperOffer();
    HelperOffer(const HelperOffer&) = delete;
    HelperOffer& operator=(const HelperOffer&) = delete;

    struct Job;

private:
    std::unique_ptr<Job> job_;
};

// The processors this process may run on (at least 1), for work that
// computes.
std::size_t availableProcessors();

}  // namespace pole
