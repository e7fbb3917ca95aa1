#include "Invoice/Calculation.h"

#include <fmt/format.h>

#include <cstdlib>
#include <stdexcept>

namespace pole::invoice {

namespace {

std::uint64_t magnitude(std::int64_t v) {
    return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

std::string groupedThousands(std::uint64_t whole) {
    std::string digits = std::to_string(whole);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

}  // namespace

std::string moneyText(std::int64_t cents) {
    const std::uint64_t amount = magnitude(cents);
    return fmt::format("{}${}.{:02}", cents < 0 ? "-" : "", groupedThousands(amount / 100), amount % 100);
}

std::string percentText(std::int64_t basisPoints) {
    const std::uint64_t rate = magnitude(basisPoints);
    return fmt::format("{}{}.{:02}%", basisPoints < 0 ? "-" : "", rate / 100, rate % 100);
}

std::string quantityText(std::int64_t quantity, std::int32_t scale) {
    if (scale == 1) return std::to_string(quantity);
    if (scale != 100) throw std::invalid_argument("Unknown quantity precision.");
    const std::uint64_t amount = magnitude(quantity);
    std::string text = (quantity < 0 ? "-" : "") + std::to_string(amount / 100);
    const std::uint64_t fraction = amount % 100;
    if (fraction != 0) {
        text += "." + std::to_string(fraction / 10);
        if (fraction % 10 != 0) text += std::to_string(fraction % 10);
    }
    return text;
}

}  // namespace pole::invoice
