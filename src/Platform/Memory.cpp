#include "Platform/Memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace pole::platform {

void adviseHugePages(void* address, std::size_t bytes) noexcept {
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (begin + bytes) & ~(hugePage - 1);
    if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace pole::platform
