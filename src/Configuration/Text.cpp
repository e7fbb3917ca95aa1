#include "Configuration/Text.h"

#include "Platform/Utf.h"

#include <charconv>
#include <chrono>
#include <stdexcept>

#include <fmt/format.h>

namespace pole {
namespace {

bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool allDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Base-10 integer that must use the whole text; from_chars accepts a leading
// minus and nothing else that is not a digit.
std::optional<int> wholeInteger(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string trim(std::string text) { return std::string(trimView(text)); }

std::string_view trimView(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && isTrimmed(text[end - 1])) --end;
    std::size_t begin = 0;
    while (begin < end && isTrimmed(text[begin])) ++begin;
    return text.substr(begin, end - begin);
}

std::string trimLower(std::string text) {
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return {};
    const std::size_t end = text.find_last_not_of(' ');
    text = text.substr(begin, end - begin + 1);
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::u16string toWide(std::string_view text) {
    auto wide = platform::decodeUtf8(text);
    if (!wide) throw std::runtime_error("Invalid UTF-8.");
    return std::move(*wide);
}

std::u16string utf8ToWide(std::string_view text) { return toWide(text); }

std::string wideToUtf8(std::u16string_view text) { return platform::encodeUtf8(text); }

std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

std::vector<std::uint8_t> hexDecode(std::string_view text) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) throw std::runtime_error("Invalid hex data.");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = nibble(text[i]);
        const int low = nibble(text[i + 1]);
        if (high < 0 || low < 0) throw std::runtime_error("Invalid hex data.");
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::optional<int> parseDigits(std::string_view text) {
    if (text.empty() || !allDigits(text)) return std::nullopt;
    return wholeInteger(text);
}

std::optional<int> parseHundredths(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    int wholeValue = 0;
    if (!whole.empty()) {
        if (!allDigits(whole)) return std::nullopt;
        const auto value = wholeInteger(whole);
        if (!value || *value > 100000) return std::nullopt;
        wholeValue = *value;
    }
    if (fraction.size() > 2 || !allDigits(fraction)) return std::nullopt;
    int hundredths = 0;
    if (!fraction.empty()) hundredths = (fraction[0] - '0') * 10;
    if (fraction.size() == 2) hundredths += fraction[1] - '0';
    return wholeValue * 100 + hundredths;
}

std::string formatDate(std::int32_t dayNumber) {
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days(dayNumber)}};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()));
}

std::int32_t parseWeekEndingDate(std::string_view text) {
    const auto refuse = [] { return std::invalid_argument("Invalid week ending date."); };
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') throw refuse();
    const auto year = wholeInteger(text.substr(0, 4));
    const auto month = wholeInteger(text.substr(5, 2));
    const auto day = wholeInteger(text.substr(8, 2));
    if (!year || !month || !day) throw refuse();
    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    if (*month < 1 || *day < 1 || !date.ok()) throw refuse();
    return static_cast<std::int32_t>(std::chrono::sys_days(date).time_since_epoch().count());
}

}  // namespace pole
