/*
 * Saves a calculator input as one line of blank-separated values and reads it back. The values
 * carry no names, so writer and reader must keep exactly the same order. Reading moves a Scanner
 * forward once through the text, checks the header before any area, and throws at the first
 * mismatch. Only form, header ranges and the kind number are checked here; whether an area fits
 * the pole is left to decayAreaError.
 */
#include "Calculator/CalculatorState.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <stdexcept>

namespace pole::decay {

namespace {

constexpr std::string_view magic = "DWKS1";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Whitespace-separated tokens of the state text, and single characters.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::optional<std::string_view> token() {
        skipBlanks();
        if (at_ == text_.size()) return std::nullopt;
        const auto start = at_;
        while (at_ < text_.size() && !isBlank(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }

    // A whole token holding a decimal integer with an optional sign.
    std::optional<std::int32_t> integer() {
        const auto word = token();
        if (!word) return std::nullopt;
        auto digits = *word;
        // std::from_chars accepts a minus but no plus, so a plus is stripped first, and "+-5" is
        // refused explicitly.
        const bool plus = !digits.empty() && digits.front() == '+';
        if (plus) digits.remove_prefix(1);
        if (digits.empty() || (plus && digits.front() == '-')) return std::nullopt;
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The end test refuses trailing characters as in "12x"; a number too large for 32 bits
        // sets the error.
        if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
        return value;
    }

    // Takes one character, not a whole token. A last area ending in "NS" therefore leaves the S
    // behind, and the atEnd check reports it.
    std::optional<char> character() {
        skipBlanks();
        if (at_ == text_.size()) return std::nullopt;
        return text_[at_++];
    }

    bool atEnd() {
        skipBlanks();
        return at_ == text_.size();
    }

private:
    void skipBlanks() {
        while (at_ < text_.size() && isBlank(text_[at_])) ++at_;
    }

    // A view only: the caller's text must outlive the scanner and the tokens it returns.
    std::string_view text_;
    std::size_t at_ = 0;
};

[[noreturn]] void damaged() { throw std::runtime_error("Unsupported or damaged calculator data."); }
[[noreturn]] void invalidArea() { throw std::runtime_error("Invalid calculator area."); }

}  // namespace

// Original 40, no variant and one area {0, 15, 0, 4, 'N'} give "DWKS1 40 0 1 0 15 0 4 N".
std::string writeCalculatorState(const Input& input) {
    auto text = fmt::format("{} {} {} {}", magic, input.original, input.table1Variant ? 1 : 0, input.areas.size());
    for (const auto& area : input.areas)
        text += fmt::format(" {} {} {} {} {}", area.kind, area.first, area.second, area.coverage, area.side);
    return text;
}

Input readCalculatorState(std::string_view text) {
    Input input;
    if (text.empty()) return input;
    Scanner scanner(text);
    // Text of blanks only yields no token, which also compares unequal and counts as damaged.
    if (scanner.token() != magic) damaged();
    const auto original = scanner.integer();
    const auto variant = scanner.integer();
    const auto count = scanner.integer();
    if (!original || *original < 14 || *original > 120) damaged();
    if (!variant || (*variant != 0 && *variant != 1)) damaged();
    // Bounding the count here also bounds the loop below, whatever number the text claims.
    if (!count || *count < 0 || *count > maximumAreas) damaged();
    input.original = *original;
    input.table1Variant = *variant == 1;
    for (std::int32_t i = 0; i < *count; ++i) {
        const auto kind = scanner.integer();
        const auto first = scanner.integer();
        const auto second = scanner.integer();
        const auto coverage = scanner.integer();
        const auto side = scanner.character();
        // Past the end of the text each read gives an empty optional, so a count larger than the
        // areas present ends here.
        if (!kind || !first || !second || !coverage || !side) invalidArea();
        if (*kind < 0 || *kind > 3) invalidArea();
        input.areas.push_back({*kind, *first, *second, *coverage, *side});
    }
    if (!scanner.atEnd()) throw std::runtime_error("Unexpected calculator data.");
    return input;
}

}  // namespace pole::decay
