#pragma once

#include <cstddef>
#include <functional>

namespace pole {

// Calls work(0) ... work(count - 1) on a few threads and returns when every
// call has ended. The first exception thrown (by index order of the calls
// that failed, not by time) is rethrown afterwards; the other calls still run.
// At most `threads` threads run at once, the calling thread among them; 0
// means as many as the machine has processors (at least 2, at most 8), which
// suits work that mostly waits for the disk.
void runInParallel(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t threads = 0);

// The processors this process may run on (at least 1), for work that
// computes.
std::size_t availableProcessors();

}  // namespace pole
