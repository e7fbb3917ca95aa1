#pragma once

#include <cstddef>
#include <functional>

namespace pole {

// Calls work(0) ... work(count - 1) on a few threads and returns when every
// call has ended. The first exception thrown (by index order of the calls
// that failed, not by time) is rethrown afterwards; the other calls still run.
void runInParallel(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace pole
