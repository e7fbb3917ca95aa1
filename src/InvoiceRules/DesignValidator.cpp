/*
 * Checks a whole invoice design and stops at the first fault, which refuse() throws as
 * std::invalid_argument. Design::validate sets the order: name and item count, filters, variables,
 * items, page, bindings. Later steps build on earlier ones: item formulas are compiled against
 * variable names already found valid and unique, and bindings are measured on a page already known
 * to fit. Formulas are parsed here just to test them, and the results are not kept in the design.
 */
#include "InvoiceRules/Design.h"
#include "InvoiceRules/Validation.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace pole::invoice::rules {

namespace {

constexpr std::size_t maxItems = 100;
constexpr std::size_t maxVariables = 32;
constexpr std::size_t maxBranches = 32;
constexpr std::size_t maxSumFields = 16;
// In cents: 100,000,000 is the $1,000,000 named in the messages.
constexpr std::uint64_t maxCents = 100'000'000;
// In hundredths of a percent: 100,000 is 1000%, and 825 would be 8.25%.
constexpr std::uint64_t maxRateBps = 100'000;

// Both the list of allowed keys and the list of required ones: validateBindings compares its count
// with the size of this array.
constexpr std::array<std::string_view, 9> bindingKeys{
    "invoice.customer", "invoice.address",  "invoice.date",      "invoice.number", "invoice.total",
    "line.quantity",    "line.description", "line.unitPrice", "line.total"};

[[noreturn]] void refuse(const char* message) { throw std::invalid_argument(message); }

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Signed amounts compare as unsigned, so a negative one is as wrong as one too large.
bool withinUnsigned(std::int64_t value, std::uint64_t max) { return static_cast<std::uint64_t>(value) <= max; }

// True for empty text as well, so the caller has to fix the length first.
bool isDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Needs text that isDigits accepted. The pieces passed here have at most four digits, so the int
// cannot overflow.
int digitsValue(std::string_view text) {
    int value = 0;
    for (const char c : text) value = value * 10 + (c - '0');
    return value;
}

bool isFilterDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const std::string_view year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8, 2);
    if (!isDigits(year) || !isDigits(month) || !isDigits(day)) return false;
    const std::chrono::year_month_day date{std::chrono::year(digitsValue(year)),
                                           std::chrono::month(static_cast<unsigned>(digitsValue(month))),
                                           std::chrono::day(static_cast<unsigned>(digitsValue(day)))};
    // The form alone is not enough: 2023-02-29 and month 13 have the right shape but are no
    // calendar dates.
    return date.ok();
}

bool isVariableName(std::string_view name) {
    if (name.empty() || name.size() > 32) return false;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(name.front())) return false;
    return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// index is the item's own place in items. Only the items before it are searched, so an item cannot
// refer to itself or to a later one, and circular bases cannot arise.
void validatePercentage(const Charge& item, const std::vector<Charge>& items, std::size_t index) {
    if (!withinUnsigned(item.rateBps, maxRateBps) ||
        (item.percentageBase != "taxable" && item.percentageBase != "selected")) {
        refuse("Percentage charges must have a rate from 0% to 1000%.");
    }
    if (item.percentageBase == "taxable" && !item.percentageItems.empty()) {
        refuse("Default percentage bases cannot list selected items.");
    }
    if (item.percentageBase == "selected" && item.percentageItems.empty()) {
        refuse("Select at least one earlier invoice item for the percentage base.");
    }
    for (std::size_t i = 0; i < item.percentageItems.size(); ++i) {
        const std::string& id = item.percentageItems[i];
        // Looks for the id among the entries before i. In a, b, a the third entry finds the first
        // and is refused.
        const bool repeated = std::find(item.percentageItems.begin(), item.percentageItems.begin() + i, id) !=
                              item.percentageItems.begin() + i;
        const bool earlier = std::any_of(items.begin(), items.begin() + index,
                                         [&](const Charge& other) { return other.id == id; });
        if (repeated || !earlier) refuse("Percentage bases must refer to distinct earlier invoice items.");
    }
}

void validateUnit(const Charge& item, const std::set<std::string>& variables) {
    item.include.validate();
    item.exclude.validate();
    static const std::vector<std::string> reducers{"count", "sum", "formula", "record-formula"};
    if (!contains(reducers, item.reducer)) refuse("Unsupported quantity operation.");
    // The sum fields are examined for this reducer only; with another one, a list left in the item
    // is not checked.
    if (item.reducer == "sum") {
        if (item.sumFields.empty() || item.sumFields.size() > maxSumFields) {
            refuse("Select 1-16 numeric fields to sum.");
        }
        for (std::size_t i = 0; i < item.sumFields.size(); ++i) {
            const std::string& key = item.sumFields[i];
            const bool repeated = std::find(item.sumFields.begin(), item.sumFields.begin() + i, key) !=
                                  item.sumFields.begin() + i;
            if (findField(key).type != FieldType::Numeric || repeated) {
                refuse("Sum supports distinct numeric fields only.");
            }
        }
    }
    if (item.reducer == "formula" || item.reducer == "record-formula") {
        // The result is dropped; the call is made for the exception it throws on a bad formula.
        compileFormula(item.expression, variables, item.reducer == "record-formula");
    }
    if (item.branches.size() > maxBranches) refuse("Use at most 32 branches per item.");
    for (const Branch& branch : item.branches) {
        if (!isPlainText(branch.label, 80, true)) refuse("Branch label is too long.");
        branch.condition.validate();
        // Branches are compiled with the same flag as a record-formula, whatever the item's
        // reducer, since a branch is chosen per record.
        compileFormula(branch.expression, variables, true);
    }
}

void validateItems(const std::vector<Charge>& items, const std::set<std::string>& variables) {
    for (std::size_t index = 0; index < items.size(); ++index) {
        const Charge& item = items[index];
        // Compares with earlier items only, which is enough: of two equal ids, the second is
        // refused.
        const bool duplicate = std::any_of(items.begin(), items.begin() + index,
                                           [&](const Charge& other) { return other.id == item.id; });
        if (!isPlainText(item.id, 80, false) || duplicate || !isPlainText(item.description, 180, false) ||
            (item.kind != "unit" && item.kind != "fixed" && item.kind != "percentage")) {
            refuse("Each item needs a unique ID, description and price from $0 to $1,000,000.");
        }
        // The price, rules and formulas of a percentage item are not checked, as its amount comes
        // from the rate and the base.
        if (item.kind == "percentage") {
            validatePercentage(item, items, index);
            continue;
        }
        if (!withinUnsigned(item.cents, maxCents)) refuse("Each item needs a price from $0 to $1,000,000.");
        // A fixed item is done after the price check; rules, reducer and branches are checked for
        // unit items alone.
        if (item.kind == "unit") validateUnit(item, variables);
    }
}

void validateLayout(const Layout& layout, std::size_t itemCount) {
    const auto finite = [](double v) { return std::isfinite(v); };
    // The rows must end above the total, and the total needs 40 units below its top. With the
    // defaults, 299 + 12 * 28 = 635 is within 645, and 645 + 40 = 685 is within 792. The finite
    // tests keep NaN and infinity out of these sums.
    const bool fits =
        (layout.mode == "classic" || layout.mode == "bands") && finite(layout.width) && finite(layout.height) &&
        layout.width >= 300 && layout.width <= 1440 && layout.height >= 300 && layout.height <= 1440 &&
        layout.capacity >= 1 && layout.capacity <= 40 && finite(layout.rowTop) && finite(layout.rowHeight) &&
        finite(layout.totalTop) && layout.rowTop >= 100 && layout.rowHeight >= 20 && layout.rowHeight <= 100 &&
        layout.rowTop + layout.capacity * layout.rowHeight <= layout.totalTop &&
        layout.totalTop + 40 <= layout.height;
    if (!fits) refuse("Invoice page and row bands do not fit.");
    // The classic page ties the number of items to its slots. In "bands" mode the item count may
    // exceed the capacity.
    if (layout.mode == "classic" && (layout.capacity != 12 || itemCount > 12)) {
        refuse("The classic form has only twelve slots. Use a repeating layout for additional items.");
    }
}

void validateBindings(const Layout& layout) {
    // The views point into the layout's own keys, which outlive this set.
    std::set<std::string_view> seen;
    for (const Binding& binding : layout.bindings) {
        const bool known = std::find(bindingKeys.begin(), bindingKeys.end(), binding.key) != bindingKeys.end();
        if (!known || !seen.insert(binding.key).second) refuse("Unknown or duplicate layout binding.");
        const bool line = binding.key.starts_with("line.");
        // A line field is measured from the first row and the total from totalTop, so for these y
        // only has to be finite. The other fields use their own y.
        const double top = line ? layout.rowTop : binding.key == "invoice.total" ? layout.totalTop : binding.y;
        const bool inside = std::isfinite(binding.x) && std::isfinite(binding.y) && std::isfinite(binding.w) &&
                            std::isfinite(binding.h) && std::isfinite(binding.font) && binding.x >= 0 &&
                            top >= 0 && binding.w >= 10 && binding.h >= 8 && binding.x + binding.w <= layout.width &&
                            top + binding.h <= layout.height && binding.font >= 6 && binding.font <= 24 &&
                            (binding.align == "left" || binding.align == "center" || binding.align == "right");
        if (!inside) refuse("A mapped field lies outside the page or has an invalid size.");
        if (line && binding.h > layout.rowHeight) refuse("A line field is taller than its row.");
    }
    // Only known, distinct keys get into the set, so equal sizes mean that no output field is
    // missing.
    if (seen.size() != bindingKeys.size()) refuse("Map all nine invoice output fields.");
}

}  // namespace

void Design::validate() const {
    if (!isPlainText(id, 80, false) || !isPlainText(label, 80, false) || items.empty() || items.size() > maxItems) {
        refuse("A named design needs 1-100 invoice items.");
    }
    validateFilters();
    validateVariables();
    std::set<std::string> variableNames;
    // Lowercase, as in validateVariables, so that names differing only in case count as one.
    for (const Variable& variable : variables) variableNames.insert(lowercaseName(variable.name));
    validateItems(items, variableNames);
    validateLayout(layout, items.size());
    validateBindings(layout);
}

void Design::validateFilters() const {
    if (!isPlainText(job, 16, true)) refuse("Job Number must be up to 16 characters without control characters.");
    for (const std::string* date : {&from, &to}) {
        // An empty date is allowed and leaves that end of the range open.
        if (!date->empty() && !isFilterDate(*date)) refuse("Use YYYY-MM-DD for inspection dates.");
    }
    // Comparing text works because both dates have the fixed YYYY-MM-DD form: "2024-09-30" sorts
    // before "2024-10-01". Equal dates pass.
    if (!from.empty() && !to.empty() && from > to) refuse("Inspection date range is reversed.");
}

void Design::validateVariables() const {
    if (variables.size() > maxVariables) refuse("Use at most 32 named variables.");
    // Filled completely before a formula is looked at, so a variable may refer to one declared
    // after it.
    std::set<std::string> names;
    for (const Variable& variable : variables) {
        const std::string lower = lowercaseName(variable.name);
        if (!isVariableName(variable.name) || isReservedName(lower) || !names.insert(lower).second) {
            refuse("Variable names must be unique identifiers and cannot reuse a field/function name.");
        }
    }
    std::map<std::string, CompiledFormula> formulas;
    for (const Variable& variable : variables) {
        CompiledFormula formula = FormulaParser(variable.expression).parseFormula();
        for (const std::string& key : formula.aggregates) {
            if (findField(key).type != FieldType::Numeric) {
                throw std::invalid_argument("Only numeric fields can be aggregated: " + key);
            }
        }
        for (const std::string& name : formula.names) {
            // Apart from count, a name in a variable's formula has to be another variable. A field
            // can be used there only through an aggregate.
            if (name != "count" && !names.contains(name)) {
                throw std::invalid_argument("Unknown variable or unsupported direct field: " + name);
            }
        }
        formulas.emplace(lowercaseName(variable.name), std::move(formula));
    }
    // The search for cycles waits until all formulas are stored, because it follows references
    // from one to the next.
    std::set<std::string> inProgress, done;
    for (const auto& entry : formulas) visitVariable(entry.first, formulas, inProgress, done);
}

// Follows references depth first. inProgress holds the chain now being followed, and done the
// names already cleared. If a uses b and b uses a, the visit goes a, b, a; the second insert of a
// fails and the exception names a. name must be a key of formulas, or at() throws.
void visitVariable(const std::string& name, const std::map<std::string, CompiledFormula>& formulas,
                   std::set<std::string>& inProgress, std::set<std::string>& done) {
    // A variable used by several others is followed once, and meeting it again is not taken for a
    // cycle.
    if (done.contains(name)) return;
    if (!inProgress.insert(name).second) throw std::invalid_argument("Circular variable reference: " + name);
    for (const std::string& used : formulas.at(name).names) {
        // Skips count, which is a permitted name without a formula of its own.
        if (formulas.contains(used)) visitVariable(used, formulas, inProgress, done);
    }
    inProgress.erase(name);
    done.insert(name);
}

}  // namespace pole::invoice::rules
