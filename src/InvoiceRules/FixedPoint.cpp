/*
 * Adds, multiplies, divides and rounds values held as counts of millionths. Each function checks
 * its operands against the bound; all but addition then work on unsigned magnitudes and get the
 * sign back through signedResult, which makes halves round away from zero on both sides. Products
 * and quotients are built in parts so that intermediate values fit in 64 bits.
 */
#include "InvoiceRules/FixedPoint.h"

#include "InvoiceRules/Formula.h"

#include <stdexcept>

namespace pole::invoice {

namespace {

constexpr std::uint64_t bound = static_cast<std::uint64_t>(rules::maxFormulaUnits);

[[noreturn]] void exceeds() { throw std::runtime_error("Calculation exceeds one billion units."); }

// Magnitudes are taken in unsigned arithmetic, so even the most negative
// int64 has one.
std::uint64_t magnitude(std::int64_t v) {
    return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// A magnitude within the bound with the sign of exactly one negative operand.
std::int64_t signedResult(std::uint64_t magnitude, bool negative) {
    // Past this check the magnitude fits a signed 64-bit value, so neither the cast nor the
    // negation can overflow.
    if (magnitude > bound) exceeds();
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

}  // namespace

std::int64_t checkedAdd(std::int64_t a, std::int64_t b) {
    // Inputs outside the bound are refused first so the sum cannot overflow.
    rules::checkUnits(a);
    rules::checkUnits(b);
    return rules::checkUnits(a + b);
}

std::int64_t checkedMultiply(std::int64_t a, std::int64_t b) {
    const std::uint64_t left = magnitude(rules::checkUnits(a));
    const std::uint64_t right = magnitude(rules::checkUnits(b));
    const std::uint64_t leftWhole = left / unitMillionths;
    const std::uint64_t leftFraction = left % unitMillionths;
    const std::uint64_t rightWhole = right / unitMillionths;
    // Keeps leftWhole * right at about 2e15 or less, so the products below cannot wrap.
    if (leftWhole != 0 && rightWhole > 1'000'000'000 / leftWhole) {
        throw std::runtime_error("Calculation multiplication is too large.");
    }
    // For 1.5 * 2.5 the parts are 1 * 2500000, then 500000 * 2, then 250000 from the two
    // fractions: 3750000, or 3.75.
    std::uint64_t product = leftWhole * right;
    if (product > bound) exceeds();
    product += leftFraction * rightWhole;
    if (product > bound) exceeds();
    product += (leftFraction * (right % unitMillionths) + unitMillionths / 2) / unitMillionths;
    return signedResult(product, (a < 0) != (b < 0));
}

std::int64_t checkedDivide(std::int64_t a, std::int64_t b) {
    if (b == 0) throw std::runtime_error("Division by zero in calculation.");
    const std::uint64_t dividend = magnitude(rules::checkUnits(a));
    const std::uint64_t divisor = magnitude(rules::checkUnits(b));
    // The millionths cancel out, so this is the whole part; the loop then adds six decimals by
    // long division. 2 / 3 gives 666666 with remainder 2000000 of 3000000, which rounds up to
    // 666667.
    std::uint64_t quotient = dividend / divisor;
    if (quotient > 1'000'000'000) throw std::runtime_error("Calculation division is too large.");
    std::uint64_t remainder = dividend % divisor;
    for (int digit = 0; digit < 6; ++digit) {
        quotient = quotient * 10 + remainder * 10 / divisor;
        remainder = remainder * 10 % divisor;
    }
    if (2 * remainder >= divisor) ++quotient;
    return signedResult(quotient, (a < 0) != (b < 0));
}

std::int64_t roundToStep(std::int64_t value, std::int64_t step) {
    if (step <= 0) throw std::invalid_argument("Rounding step must be positive.");
    const std::uint64_t width = static_cast<std::uint64_t>(step);
    std::uint64_t rounded = magnitude(rules::checkUnits(value));
    const std::uint64_t remainder = rounded % width;
    rounded -= remainder;
    // Adding one before halving keeps odd steps right: with step 3, remainder 1 goes down and 2
    // goes up. With step 10000, -1235000 becomes -1240000.
    if (remainder >= (width + 1) / 2) rounded += width;
    return signedResult(rounded, value < 0);
}

}  // namespace pole::invoice
