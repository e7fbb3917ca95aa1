#pragma once

#include <cstddef>
#include <cstdint>

namespace pole::invoice::rules {

// count code points from first, stride apart, each lowered by adding delta.
struct CaseRun {
    char32_t first;
    std::uint16_t count;
    std::uint8_t stride;
    std::int32_t delta;
};

// Sorted by first; runs do not overlap.
extern const CaseRun caseRuns[];
extern const std::size_t caseRunCount;

}  // namespace pole::invoice::rules
