#pragma once

#include <cstdint>

// Exact arithmetic on formula values: signed counts of millionths of a unit,
// each within plus or minus one billion units (both bounds inclusive). Every
// result is rounded to the nearest millionth with halves away from zero, and
// every step that would leave the bound throws std::runtime_error
// "Calculation exceeds one billion units.".
namespace pole::invoice {

inline constexpr std::int64_t unitMillionths = 1'000'000;

std::int64_t checkedAdd(std::int64_t a, std::int64_t b);

// "Calculation multiplication is too large." when the whole parts alone
// multiply to more than one billion.
std::int64_t checkedMultiply(std::int64_t a, std::int64_t b);

// "Division by zero in calculation."; "Calculation division is too large."
// when the whole quotient passes one billion.
std::int64_t checkedDivide(std::int64_t a, std::int64_t b);

// The nearest multiple of step (> 0), halves away from zero.
std::int64_t roundToStep(std::int64_t value, std::int64_t step);

}  // namespace pole::invoice
