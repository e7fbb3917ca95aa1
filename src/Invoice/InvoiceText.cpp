/*
 * Formats whole-number cents, basis points and scaled quantities as invoice text, using integer
 * arithmetic throughout so that no rounding occurs.
 */
#include "Invoice/Calculation.h"

#include <fmt/format.h>

#include <cstdlib>
#include <stdexcept>

namespace pole::invoice {

namespace {

// Negates in unsigned arithmetic, because -v would overflow for the smallest int64; that value
// gives 9223372036854775808.
std::uint64_t magnitude(std::int64_t v) {
    return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

std::string groupedThousands(std::uint64_t whole) {
    const std::string digits = std::to_string(whole);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits left are a multiple of three: 1234567 gets one before the
        // 2 and one before the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
        text.push_back(digits[i]);
    }
    return text;
}

}  // namespace

// The sign is taken from the cents, not the dollars, so -5 gives "-$0.05"; -123456 gives
// "-$1,234.56".
std::string moneyText(std::int64_t cents) {
    const std::uint64_t amount = magnitude(cents);
    return fmt::format("{}${}.{:02}", cents < 0 ? "-" : "", groupedThousands(amount / 100), amount % 100);
}

std::string percentText(std::int64_t basisPoints) {
    const std::uint64_t rate = magnitude(basisPoints);
    return fmt::format("{}{}.{:02}%", basisPoints < 0 ? "-" : "", rate / 100, rate % 100);
}

// At scale 100 trailing zeros are dropped: 200 gives "2", 250 gives "2.5" and 205 gives "2.05".
std::string quantityText(std::int64_t quantity, std::int32_t scale) {
    if (scale == 1) return std::to_string(quantity);
    if (scale != 100) throw std::invalid_argument("Unknown quantity precision.");
    const std::uint64_t amount = magnitude(quantity);
    const std::uint64_t fraction = amount % 100;
    const char* sign = quantity < 0 ? "-" : "";
    if (fraction == 0) return fmt::format("{}{}", sign, amount / 100);
    if (fraction % 10 == 0) return fmt::format("{}{}.{}", sign, amount / 100, fraction / 10);
    return fmt::format("{}{}.{:02}", sign, amount / 100, fraction);
}

}  // namespace pole::invoice
