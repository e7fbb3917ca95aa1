#pragma once

#include <cstddef>

namespace pole::platform {

// Asks for the memory in [address, address + bytes) to be backed by huge
// pages where the system allows, so filling a large array takes far fewer
// page faults. Only the huge pages wholly inside the range are affected; a
// hint that never fails.
void adviseHugePages(void* address, std::size_t bytes) noexcept;

}  // namespace pole::platform
