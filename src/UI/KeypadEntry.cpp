/*
 * Decides which keypad presses a number text accepts, from the entry's limits on whole digits and
 * decimals. The functions return a new text and leave the entry unchanged, so the caller keeps the
 * current text.
 */
#include "UI/KeypadEntry.h"

namespace pole {
namespace {

// "12." passes with wholeDigits 2, as a bare point counts as zero decimals.
bool fits(const KeypadEntry& entry, const std::string& text) {
    const auto point = text.find('.');
    if (point == std::string::npos) return text.size() <= static_cast<std::size_t>(entry.wholeDigits);
    return point <= static_cast<std::size_t>(entry.wholeDigits) &&
           text.size() - point - 1 <= static_cast<std::size_t>(entry.decimals);
}

}  // namespace

bool takesDigit(const KeypadEntry& entry, const std::string& text) {
    const auto point = text.find('.');
    if (point == std::string::npos) return text.size() < static_cast<std::size_t>(entry.wholeDigits);
    return text.size() - point - 1 < static_cast<std::size_t>(entry.decimals);
}

std::string withPoint(const KeypadEntry& entry, std::string text) {
    if (entry.decimals <= 0 || text.find('.') != std::string::npos) return text;
    if (text.empty()) text = "0";
    text += '.';
    return text;
}

std::string withDigit(const KeypadEntry& entry, std::string text, char digit) {
    if (takesDigit(entry, text)) text += digit;
    return text;
}

// With wholeDigits 2, start "4" and digits "5" give "45"; start "40" gives "405", which is too
// long, so "5" replaces it.
std::optional<std::string> typedOverStart(const KeypadEntry& entry, const std::string& digits) {
    std::string joined = entry.text + digits;
    if (fits(entry, joined)) return joined;
    if (fits(entry, digits)) return digits;
    return std::nullopt;
}

KeypadVerdict verdictOf(const KeypadEntry& entry, const std::string& text) {
    return entry.validator ? entry.validator(text) : KeypadVerdict::Acceptable;
}

}  // namespace pole
