/*
 * Checks rule trees before they are used and supplies the tests for plain text, comparison numbers
 * and reserved names. Validation walks the tree from the root, counting nodes as it goes, and
 * holds each leaf to the operators and value format of its field's type. RuleMatching relies on
 * this: its comparisons treat the last operator of a type as the remaining case without testing
 * for it.
 */
#include "InvoiceRules/Validation.h"

#include "Configuration/Text.h"
#include "InvoiceRules/Design.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace pole::invoice::rules {

namespace {

constexpr std::uint64_t maxRuleNodes = 128;
constexpr int maxRuleDepth = 6;

void validateLeaf(const Condition& node) {
    const FieldInfo& field = findField(node.field);
    const std::vector<std::string>& allowed = operatorsForField(field.type);
    // Blank values pass at this point because presence rules require an empty one; the switch
    // below refuses them for the other operators.
    if (std::find(allowed.begin(), allowed.end(), node.op) == allowed.end() || !node.children.empty() ||
        !isPlainText(node.value, 512, true)) {
        throw std::invalid_argument("Invalid condition for " + field.label);
    }
    if (node.op == "present" || node.op == "missing") {
        if (!node.value.empty()) throw std::invalid_argument("Presence rules have no comparison value.");
        return;
    }
    switch (field.type) {
    case FieldType::Numeric:
        if (!parseComparisonNumber(node.value)) {
            throw std::invalid_argument("Enter a nonnegative number with at most two decimals.");
        }
        break;
    case FieldType::YesNo:
        if (node.value != "true" && node.value != "false") throw std::invalid_argument("Choose true or false.");
        break;
    case FieldType::Text:
    case FieldType::List:
        if (trim(node.value).empty()) throw std::invalid_argument("Enter a comparison value.");
        break;
    }
}

}  // namespace

bool isPlainText(std::string_view text, std::size_t maxBytes, bool allowBlank) {
    if (text.size() > maxBytes) return false;
    for (const char c : text) {
        // As a signed char, the bytes of non-ASCII UTF-8 characters would be negative and be
        // refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) return false;
    }
    return allowBlank || !trim(std::string(text)).empty();
}

const std::vector<std::string>& operatorsForField(FieldType type) {
    // The lists are static, so the returned references stay valid after the call.
    static const std::vector<std::string> text{"present", "missing", "equals", "not-equal", "contains"};
    static const std::vector<std::string> numeric{"present", "missing", "equals", "not-equal",
                                                  "greater", "at-least", "less",   "at-most"};
    static const std::vector<std::string> yesNo{"present", "missing", "equals", "not-equal"};
    static const std::vector<std::string> list{"present", "missing", "has"};
    switch (type) {
    case FieldType::Text: return text;
    case FieldType::Numeric: return numeric;
    case FieldType::YesNo: return yesNo;
    case FieldType::List: return list;
    }
    throw std::invalid_argument("Unknown invoice field type.");
}

std::optional<int> parseComparisonNumber(std::string_view text) {
    // Text without a digit, such as "." or blanks, is refused here whatever parseHundredths would
    // make of it.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return parseHundredths(text);
}

bool isReservedName(std::string_view name) {
    static constexpr std::array<std::string_view, 9> functions{"count", "sum",   "avg",  "min", "max",
                                                               "round", "floor", "ceil", "abs"};
    if (std::find(functions.begin(), functions.end(), name) != functions.end()) return true;
    // findField reports an unknown name by throwing, so the exception is the ordinary answer for a
    // free name.
    try {
        findField(name);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

void Condition::validate(int depth, std::uint64_t* counter) const {
    std::uint64_t ownCounter = 0;
    // The outermost call owns the counter and passes it down, so the limit covers the whole tree
    // and not each branch.
    if (counter == nullptr) counter = &ownCounter;
    // Groups count towards the 128 as well as leaves. Testing before the descent also bounds the
    // recursion.
    if (++*counter > maxRuleNodes || depth > maxRuleDepth) {
        throw std::invalid_argument("A rule may have at most 128 conditions and six levels.");
    }
    if (!isGroup()) {
        validateLeaf(*this);
        return;
    }
    // A group carries only children. It may have none, which evaluate() gives a fixed outcome.
    if (!field.empty() || !value.empty()) throw std::invalid_argument("Invalid rule group.");
    for (const Condition& child : children) child.validate(depth + 1, counter);
}

}  // namespace pole::invoice::rules
