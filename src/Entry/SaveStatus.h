#pragma once

#include "Records/Inspection.h"

#include <optional>
#include <string>

namespace pole {

// original - decay_last - decay_this in hundredths of an inch, when
// "original" reads as hundredths; an unreadable or empty decay counts 0.
std::optional<long long> expectedEffectiveHundredths(const Inspection& record);

// The status line after a record was stored: the calculator's basis while
// its result still matches, else the expected effective circumference when
// "original" reads, else "Saved locally.".
std::string savedStatusText(const Inspection& record);

}  // namespace pole
