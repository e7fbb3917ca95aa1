/*
 * Translates between an invoice item and the plain indexes, texts and ticks of the controls that
 * edit it. List positions are turned into stored words and back, and the same positions decide
 * which sections and hints show. readItem builds a new item from a filled form, applyBranchRequest
 * changes a working item's branches, and withItem puts the finished item into a copy of the
 * design. Prices and rates take their own path: text is parsed to hundredths, checked against its
 * limit and stored in cents or basis points.
 */
#include "Invoice/designer/ItemEditing.h"

#include "Configuration/Text.h"
#include "Invoice/Calculation.h"
#include "Invoice/designer/ConditionBuilder.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace pole::invoice::designer {
namespace {

// The order here must match the display texts below, and the bare numbers in visibleSections,
// modeHint, priceCaption, priceText and insertionText rely on it too. Moving an entry in one place
// alone would store a different word from the one chosen.
const std::vector<std::string> kinds{"unit", "fixed", "percentage"};
const std::vector<std::string> bases{"taxable", "selected"};
const std::vector<std::string> reducers{"count", "sum", "formula", "record-formula"};

int indexIn(const std::vector<std::string>& values, const std::string& value) {
    const auto found = std::find(values.begin(), values.end(), value);
    return found == values.end() ? 0 : static_cast<int>(found - values.begin());
}

// Covers -1 as well as indexes past the end. The fallback is the caller's and need not be entry 0:
// an unknown reducer word selects "count", but an unknown index reads back as "record-formula".
std::string valueAt(const std::vector<std::string>& values, int index, const std::string& unknown) {
    return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)]
                                                                          : unknown;
}

}  // namespace

const std::vector<std::string>& chargeTypeTexts() {
    static const std::vector<std::string> texts{"Per inspection quantity", "One-time fee or surcharge",
                                                "Percentage of earlier charges"};
    return texts;
}

const std::vector<std::string>& percentageBaseTexts() {
    static const std::vector<std::string> texts{"All earlier charges marked taxable", "Choose earlier invoice items"};
    return texts;
}

const std::vector<std::string>& calculationTexts() {
    static const std::vector<std::string> texts{"Count matching records", "Sum field values",
                                                "Formula using matching records",
                                                "Formula / branches for each matching record"};
    return texts;
}

int chargeTypeIndex(const std::string& kind) { return indexIn(kinds, kind); }
int percentageBaseIndex(const std::string& base) { return indexIn(bases, base); }
int calculationIndex(const std::string& reducer) { return indexIn(reducers, reducer); }
std::string kindAt(int index) { return valueAt(kinds, index, "unit"); }
std::string percentageBaseAt(int index) { return valueAt(bases, index, "taxable"); }
std::string reducerAt(int index) { return valueAt(reducers, index, "record-formula"); }

// Charge type 0 is per inspection and 2 is percentage. For example, (0, 3, 0) shows formula,
// branches, rules and taxable, while (2, 3, 1) shows only percentage and earlier items, because
// the calculation counts for per-inspection items alone.
ItemSections visibleSections(int chargeType, int calculation, int percentageBase) {
    ItemSections shown;
    const bool perInspection = chargeType == 0;
    shown.sumFields = perInspection && calculation == 1;
    shown.formula = perInspection && (calculation == 2 || calculation == 3);
    shown.branches = perInspection && calculation == 3;
    shown.rules = perInspection;
    shown.taxable = chargeType != 2;
    shown.percentage = chargeType == 2;
    shown.earlierItems = chargeType == 2 && percentageBase == 1;
    return shown;
}

std::string modeHint(int chargeType, int calculation) {
    if (chargeType != 0) return {};
    switch (calculation) {
    case 0: return "Each matching record contributes one unit; the same record is counted only once per item.";
    case 1:
        return "Add values from up to 16 numeric fields on matching records. Blank values do not become entered "
               "zeroes.";
    case 2:
        return "Evaluate one formula over this item's matching records. Variables use the entire selected invoice "
               "range.";
    case 3:
        return "Evaluate a quantity for each matching record, optionally using ordered conditions below. Add the "
               "per-record quantities together.";
    default: return {};
    }
}

std::string initialFormula(const rules::Charge& item) {
    if (!item.expression.empty()) return item.expression;
    return item.reducer == "record-formula" ? "0" : "count";
}

std::vector<rules::FieldInfo> numericFields() {
    std::vector<rules::FieldInfo> fields;
    for (const rules::FieldInfo& field : rules::fieldCatalog()) {
        if (field.type == rules::FieldType::Numeric) fields.push_back(field);
    }
    return fields;
}

std::vector<rules::Charge> earlierItems(const rules::Design& design, std::uint64_t index) {
    // The clamp keeps the end iterator inside the list: with 5 items, index 2 gives the first two
    // and index 9 gives all five.
    const std::size_t count = std::min<std::uint64_t>(index, design.items.size());
    return {design.items.begin(), design.items.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::string branchHeader(const std::string& label, std::size_t position) {
    // Positions start at 0 but the shown number at 1, so an unnamed second branch reads "ELSE IF:
    // Branch 2".
    const std::string name = label.empty() ? fmt::format("Branch {}", position + 1) : label;
    return (position == 0 ? "IF: " : "ELSE IF: ") + name;
}

rules::Charge readItem(const ItemForm& form, const rules::Charge& base) {
    rules::Charge item = base;
    item.description = trim(form.description);
    item.kind = kindAt(form.chargeType);
    item.taxable = form.taxable;
    item.percentageBase = percentageBaseAt(form.percentageBase);
    item.reducer = reducerAt(form.calculation);
    item.showZero = form.showZero;
    // Emptied first because the copy still holds the base item's ticks, which must not survive a
    // change of kind or base.
    item.percentageItems.clear();
    if (item.kind == "percentage" && item.percentageBase == "selected") item.percentageItems = form.tickedEarlierItems;
    // For other kinds the rules of the base item stay, whatever the form holds.
    if (item.kind == "unit") {
        item.include = form.include;
        item.exclude = form.exclude;
    }
    // The same clearing for the calculation's values. What is filled in again depends on the
    // reducer alone, not on the kind: "sum" takes fields, "formula" an expression,
    // "record-formula" an expression and branches.
    item.sumFields.clear();
    item.expression.clear();
    item.branches.clear();
    if (item.reducer == "sum") item.sumFields = form.tickedSumFields;
    if (item.reducer == "formula" || item.reducer == "record-formula") item.expression = trim(form.formula);
    if (item.reducer == "record-formula") {
        for (const ItemForm::BranchForm& branch : form.branches) {
            item.branches.push_back({trim(branch.name), branch.condition, trim(branch.formula)});
        }
    }
    return item;
}

rules::Branch newBranch(std::size_t number) {
    return {fmt::format("Branch {}", number), rules::Condition("all", {makeCondition("disposition", "equals", "REJECT")}),
            "1"};
}

void applyBranchRequest(rules::Charge& item, int code, std::uint64_t index) {
    auto& branches = item.branches;
    const std::uint64_t count = branches.size();
    switch (code) {
    case AddBranch:
        // The count is taken before adding, so the 32nd branch passes with 31 present and the next
        // one is refused with the list unchanged.
        if (count >= maxBranches) throw std::runtime_error("Maximum 32 conditional branches per item.");
        branches.push_back(newBranch(branches.size() + 1));
        break;
    case RemoveBranch:
        if (index < count) branches.erase(branches.begin() + static_cast<std::ptrdiff_t>(index));
        break;
    case MoveBranchUp:
        // Without the test for 0, index - 1 would wrap round to a huge unsigned number.
        if (index > 0 && index < count) std::swap(branches[index], branches[index - 1]);
        break;
    case MoveBranchDown:
        if (index + 1 < count) std::swap(branches[index], branches[index + 1]);
        break;
    default: break;
    }
}

// Works on its own copy of the design, so the caller's stays as it was until the result is
// assigned.
rules::Design withItem(rules::Design design, rules::Charge item, std::uint64_t index) {
    if (index >= design.items.size()) {
        design.items.push_back(std::move(item));
    } else {
        design.items[index] = std::move(item);
    }
    return design;
}

bool isRate(const rules::Charge& item) { return item.kind == "percentage"; }

std::string priceEntryTitle(const rules::Charge& item) {
    return isRate(item) ? "Percentage rate (%)" : "Amount ($)";
}

std::string priceEntryText(const rules::Charge& item) {
    // Both are whole hundredths, so one division serves: 1250 basis points show as "12.50" and
    // 123456 cents as "1234.56".
    const std::int64_t value = isRate(item) ? item.rateBps : item.cents;
    return fmt::format("{:.2f}", static_cast<double>(value) / 100.0);
}

// Hundredths of a percent are basis points, so "12.5" parses to 1250 and is stored as it is for
// either meaning. Both refusals come before the assignment, which leaves the item unchanged when
// this throws.
bool storePriceEntry(rules::Charge& item, const std::string& entered) {
    const std::optional<int> value = parseCents(entered);
    if (!value) throw std::runtime_error("Enter a nonnegative amount or percentage with up to two decimal places.");
    const bool rate = isRate(item);
    if (rate && *value > maxRateBps) throw std::runtime_error("Percentage rates cannot exceed 1000%.");
    std::int64_t& stored = rate ? item.rateBps : item.cents;
    if (stored == *value) return false;
    stored = *value;
    return true;
}

std::optional<int> parseCents(const std::string& text) {
    // Admits digits and points only, so signs, spaces and thousands separators are refused, and so
    // is a lone point.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
        text.find_first_of("0123456789") == std::string::npos)
        return std::nullopt;
    const auto point = text.find('.');
    const std::string wholeText = text.substr(0, point);
    const auto whole = wholeText.empty() ? std::optional<int>{0} : parseDigits(wholeText);
    // Checked before multiplying, which keeps the product at 100,000,000 or less and within a
    // 32-bit int.
    if (!whole || *whole > 1000000) return std::nullopt;
    const std::string fraction = point == std::string::npos ? std::string{} : text.substr(point + 1);
    // The length test alone would let "1.2." through, whose fraction is "2."; the search for a
    // second point stops it.
    if (fraction.size() > 2 || fraction.find('.') != std::string::npos) return std::nullopt;
    int cents = *whole * 100;
    // The first decimal counts tens and the second ones: "12.3" gives 1200 + 30 = 1230, and
    // "12.34" adds 4 more.
    if (fraction.size() >= 1) cents += (fraction[0] - '0') * 10;
    if (fraction.size() >= 2) cents += fraction[1] - '0';
    // Only a fraction on top of the full million gets this far, as in "1000000.01", which makes
    // 100000001.
    if (cents > 100000000) return std::nullopt;
    return cents;
}

KeypadEntry priceKeypad(std::string text, QString title) {
    KeypadEntry entry;
    entry.title = std::move(title);
    entry.text = std::move(text);
    // Seven digits are needed for the upper limit, 1000000, itself.
    entry.wholeDigits = 7;
    entry.decimals = 2;
    entry.validator = [](const std::string& typed) {
        // Tested first so that exactly 1000000 is accepted. "1000000.01" fails here and is then
        // out of range by its whole part, while "12.345" is merely incomplete.
        if (parseCents(typed)) return KeypadVerdict::Acceptable;
        // A whole part above 999,999 is too large as soon as it is typed.
        const std::optional<int> whole = parseDigits(typed.substr(0, typed.find('.')));
        return whole && *whole > 999999 ? KeypadVerdict::OutOfRange : KeypadVerdict::Incomplete;
    };
    return entry;
}

std::string priceCaption(int chargeType) { return chargeType == 2 ? "Rate (%)" : "Amount ($)"; }

// Goes by the charge type passed in, not the item's own kind, so the text can follow a choice not
// yet written to the item.
std::string priceText(const rules::Charge& item, int chargeType) {
    return chargeType == 2 ? percentText(item.rateBps) : moneyText(item.cents);
}

std::vector<Insertion> insertions(const rules::Design& design) {
    std::vector<Insertion> entries{{"Matching record count", "count", false}};
    // The flag marks catalogue fields, the only entries that insertionText may wrap in sum(); the
    // count and the variables go in bare.
    for (const rules::FieldInfo& field : numericFields()) entries.push_back({field.label, field.key, true});
    for (const rules::Variable& variable : design.variables) {
        entries.push_back({"Variable: " + variable.name, variable.name, false});
    }
    return entries;
}

std::string insertionText(const Insertion& entry, int calculation) {
    return entry.field && calculation == 2 ? "sum(" + entry.name + ")" : entry.name;
}

std::pair<std::u16string, std::size_t> insertText(std::u16string text, std::int64_t start, std::size_t length,
                                                  const std::u16string& inserted) {
    // replace throws when the start lies past the end, hence the clamp; a length that runs over
    // the end is simply cut. Replacing 1 character at 6 in "count+1" with "ab" gives "count+ab"
    // and position 8. Positions count UTF-16 units.
    const auto begin = static_cast<std::size_t>(std::clamp<std::int64_t>(start, 0, static_cast<std::int64_t>(text.size())));
    text.replace(begin, length, inserted);
    return {std::move(text), begin + inserted.size()};
}

// The lower bound is applied last and wins in small windows: a width of 1200 gives 960, 800 gives
// 736, and 280 gives 240 rather than 216.
int itemDialogMinWidth(int windowWidth) { return std::max(std::min(windowWidth - 64, 960), 240); }
// A window 700 high leaves 480 for the content, and one 300 high still gets 180.
int itemContentMaxHeight(int windowHeight) { return std::max(windowHeight - 220, 180); }

}  // namespace pole::invoice::designer
