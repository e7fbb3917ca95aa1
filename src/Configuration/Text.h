#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Removes leading and trailing space, TAB, CR and LF (only these four).
std::string trim(std::string text);
std::string_view trimView(std::string_view text);

// Removes leading and trailing spaces (the space character only) and lowers
// ASCII letters; every other byte is kept.
std::string trimLower(std::string text);

// Strict UTF-8 to UTF-16; throws std::runtime_error "Invalid UTF-8.".
std::u16string toWide(std::string_view text);
std::u16string utf8ToWide(std::string_view text);

// Lenient UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string wideToUtf8(std::u16string_view text);

// Lower-case hexadecimal, two digits per byte.
std::string toHex(std::span<const std::uint8_t> bytes);

// Inverse of toHex, accepting upper-case digits too; throws
// std::runtime_error "Invalid hex data.".
std::vector<std::uint8_t> hexDecode(std::string_view text);

// The value of a text made only of the digits 0-9, when it fits in int32.
std::optional<int> parseDigits(std::string_view text);

// A typed decimal with at most two fraction digits, in hundredths; the whole
// part is at most 100000. No sign, blank or exponent is accepted.
std::optional<int> parseHundredths(std::string_view text);

// A day number (days since 1970-01-01) as "YYYY-MM-DD".
std::string formatDate(std::int32_t dayNumber);

// Parses "YYYY-MM-DD" into a day number; throws std::invalid_argument
// "Invalid week ending date.".
std::int32_t parseWeekEndingDate(std::string_view text);

}  // namespace pole
