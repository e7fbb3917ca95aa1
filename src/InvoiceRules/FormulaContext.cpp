/*
 * Evaluates invoice formulas over inspection records. FieldValues packs a record's values into one
 * byte buffer with an entry per field, and FieldView reads them back. calculate parses a formula,
 * sets the list and record it sees, and walks the tree with evaluate; names go to operand, which
 * tries count, the current record and then variable, while functions go to call, which may reach
 * aggregate. A variable's formula runs through calculate again, so list and record are restored
 * after each run. Parsed formulas, variables and aggregates are cached in the context.
 */
#include "InvoiceRules/FormulaContext.h"

#include "InvoiceRules/Design.h"
#include "InvoiceRules/FieldCatalog.h"
#include "InvoiceRules/FixedPoint.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace pole::invoice::rules {

namespace {

constexpr std::int64_t unit = unitMillionths;
constexpr std::int64_t recordScale = 10000;  // hundredths to millionths

// A record number (hundredths) in millionths.
std::int64_t recordMillionths(std::int64_t hundredths) {
    // Dividing the limit keeps the test itself from overflowing: up to 100000000000 hundredths,
    // one billion units, pass. A record value of 1234 (12.34) becomes 12340000.
    if (hundredths > maxFormulaUnits / recordScale || hundredths < -maxFormulaUnits / recordScale) {
        throw std::runtime_error("Calculation exceeds one billion units.");
    }
    return hundredths * recordScale;
}

std::int64_t wholeUnitsTowardZero(std::int64_t v) { return v / unit * unit; }

std::int64_t roundCall(FormulaContext& context, const Expression& node) {
    const std::int64_t value = context.evaluate(node.children.at(0));
    // Stops before the precision is evaluated, so an error there cannot take the place of the
    // blank field.
    if (context.metMissingOperand()) return 0;
    std::int64_t step = unit;
    if (node.children.size() == 2) {
        const std::int64_t places = context.evaluate(node.children[1]);
        if (context.metMissingOperand()) return 0;
        if (places < 0 || places > 6 * unit || places % unit != 0) {
            throw std::runtime_error("round precision must be an integer from 0 to 6.");
        }
        // For round(x, 2) places is 2000000, so the loop runs twice and step goes from 1000000 to
        // 10000. With 6 places step is 1 and the value stays as it is.
        for (std::int64_t i = 0; i < places / unit; ++i) step /= 10;
    }
    return roundToStep(value, step);
}

std::int64_t call(FormulaContext& context, const Expression& node) {
    const std::string& name = node.text;
    const auto argument = [&](std::size_t i) { return context.evaluate(node.children.at(i)); };
    if (name == "count") return checkUnits(context.operand("count"));
    // The argument count decides what min and max mean: one argument names a field to aggregate
    // over the list, two are expressions to compare. An aggregate's argument is taken as a key
    // from the node's text and not evaluated.
    const bool aggregate = name == "sum" || name == "avg" ||
                           ((name == "min" || name == "max") && node.children.size() == 1);
    if (aggregate) return checkUnits(context.aggregate(name, node.children.at(0).text));
    if (name == "min" || name == "max") {
        const std::int64_t first = argument(0);
        if (context.metMissingOperand()) return 0;
        const std::int64_t second = argument(1);
        return name == "min" ? std::min(first, second) : std::max(first, second);
    }
    if (name == "abs") return checkUnits(std::abs(argument(0)));
    if (name == "floor" || name == "ceil") {
        const std::int64_t v = argument(0);
        if (context.metMissingOperand()) return 0;
        const std::int64_t t = wholeUnitsTowardZero(v);
        // Whole values leave here, or floor(-2) would give -3. The tests below use the sign of v
        // because t is 0 for anything between -1 and 1: for -0.5, floor gives -1 and ceil gives 0.
        if (v == t) return t;
        if (name == "floor") return v > 0 ? t : t - unit;
        return v < 0 ? t : t + unit;
    }
    if (name == "round") return roundCall(context, node);
    throw std::invalid_argument("Unknown calculation function or wrong argument count: " + name);
}

}  // namespace

std::string_view FieldView::Members::const_iterator::operator*() const {
    std::uint32_t size = 0;
    // Members lie back to back, each a four-byte length and then its bytes, so the length may be
    // unaligned; memcpy reads it all the same. The view returned points into that storage.
    std::memcpy(&size, at_, sizeof size);
    return {at_ + sizeof size, size};
}

FieldView::Members::const_iterator& FieldView::Members::const_iterator::operator++() {
    // Skips the length and the bytes: 7 for the member "abc".
    at_ += sizeof(std::uint32_t) + (**this).size();
    return *this;
}

bool FieldView::Members::contains(std::string_view member) const {
    for (const std::string_view stored : *this) {
        if (stored == member) return true;
        if (member < stored) return false;  // members are in ascending order
    }
    return false;
}

bool FieldView::operator==(const FieldView& other) const {
    // Compares decoded content, since equal values can lie at different offsets in two buffers.
    if (present() != other.present() || text() != other.text() || number() != other.number() ||
        yes() != other.yes())
        return false;
    const Members mine = members();
    const Members theirs = other.members();
    return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end());
}

// operand passes variable names here as well. They reach findSlot as -1 and must come back empty
// for the name to be tried as a variable.
std::optional<FieldView> FieldValues::find(std::string_view key) const { return findSlot(fieldSlot(key)); }

FieldView FieldValues::at(std::string_view key) const {
    const auto found = find(key);
    if (!found) throw std::out_of_range("Field not prepared for calculation: " + std::string(key));
    return *found;
}

const std::string& FieldValues::keyAt(std::size_t position) const { return fieldAt(entries_[position].slot).key; }

bool FieldValues::emplaceSlot(int slot, std::string_view key, const FieldValue& value) {
    if (slot < 0) findField(key);  // throws: only invoice fields have values
    // A mark is the entry's position plus one, so 0 means the field has no value yet. A second
    // value for the same field is refused and the first one stays.
    auto& mark = slots_[static_cast<std::size_t>(slot)];
    if (mark != 0) return false;

    std::size_t bytes = value.text.size();
    for (const std::string& member : value.members) bytes += sizeof(std::uint32_t) + member.size();
    // Offsets and sizes are kept in 32 bits. The test comes before any change, so a refused value
    // leaves the record as it was.
    if (bytes > std::numeric_limits<std::uint32_t>::max() - bytes_.size())
        throw std::length_error("Record values too large for calculation.");
    FieldView::Entry entry;
    entry.begin = static_cast<std::uint32_t>(bytes_.size());
    entry.textSize = static_cast<std::uint32_t>(value.text.size());
    entry.memberBytes = static_cast<std::uint32_t>(bytes - value.text.size());
    // A number that was not given is stored as 0, and numberFlag tells it from an entered 0. yes
    // takes two flags for its three states: unset, no and yes.
    entry.number = value.number.value_or(0);
    entry.flags = static_cast<std::uint8_t>((value.present ? FieldView::presentFlag : 0) |
                                            (value.number ? FieldView::numberFlag : 0) |
                                            (value.yes ? FieldView::yesNoFlag : 0) |
                                            (value.yes.value_or(false) ? FieldView::yesFlag : 0));
    entry.slot = static_cast<std::uint8_t>(slot);
    bytes_ += value.text;
    // Members must arrive in ascending order, because contains stops at the first stored one that
    // is greater than the one sought.
    for (const std::string& member : value.members) {
        const auto size = static_cast<std::uint32_t>(member.size());
        bytes_.append(reinterpret_cast<const char*>(&size), sizeof size);
        bytes_ += member;
    }

    // Keep the entries in byte order of their keys; keys in order are appended.
    std::size_t position = entries_.size();
    while (position > 0 && key < keyAt(position - 1)) --position;
    if (position < entries_.size()) {
        for (auto& other : slots_) {
            // Inserting b between a and c: position is 1, c's mark goes from 2 to 3, a's stays 1,
            // and b gets 2 below.
            if (other > position) ++other;  // entries from the position on move up one
        }
    }
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(position), entry);
    mark = static_cast<std::uint8_t>(position + 1);
    return true;
}

bool FieldValues::operator==(const FieldValues& other) const {
    if (entries_.size() != other.entries_.size()) return false;
    // Entries are sorted by key, so records with the same values match pairwise whatever order
    // they were filled in.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].slot != other.entries_[i].slot || viewAt(i) != other.viewAt(i)) return false;
    }
    return true;
}

std::int64_t FormulaContext::calculate(const std::string& formula, const SourceList& list, const Source* current) {
    auto parsed = formulas_.find(formula);
    // Parsed before list and record are switched, so a syntax error leaves those alone. The tree
    // stays in use while nested variables add formulas, so the container must not move its
    // elements on insertion.
    if (parsed == formulas_.end()) parsed = formulas_.emplace(formula, FormulaParser(formula).parseFormula()).first;
    // Variables evaluated inside see their own list; put back the caller's.
    const auto outerList = std::exchange(list_, &list);
    const auto outerCurrent = std::exchange(current_, current);
    struct Restore {
        FormulaContext& context;
        const SourceList* list;
        const Source* current;
        ~Restore() {
            context.list_ = list;
            context.current_ = current;
        }
    } restore{*this, outerList, outerCurrent};
    return checkUnits(evaluate(parsed->second.root));
}

std::optional<std::int64_t> FormulaContext::calculateUnlessMissing(const std::string& formula, const SourceList& list,
                                                                   const Source* current) {
    // In quiet mode a blank field sets missing_ instead of throwing MissingOperand; other errors
    // still throw. The destructor restores the caller's mode and clears the flag on every way out,
    // after the result below has been chosen.
    struct Quiet {
        FormulaContext& context;
        bool outer;
        ~Quiet() {
            context.quiet_ = outer;
            context.missing_ = false;
        }
    } quiet{*this, std::exchange(quiet_, true)};
    missing_ = false;
    const std::int64_t value = calculate(formula, list, current);
    if (missing_) return std::nullopt;
    return value;
}

std::int64_t FormulaContext::evaluate(const Expression& node) {
    switch (node.kind) {
    case Expression::Kind::Number: return node.value;
    case Expression::Kind::Name: return checkUnits(operand(node.text));
    // Checked before negating, because the most negative int64 has no positive counterpart.
    case Expression::Kind::Negate: return -checkUnits(evaluate(node.children.at(0)));
    case Expression::Kind::Operation: {
        // A blank field stops a quiet evaluation where it stands, as a throw would.
        const std::int64_t left = evaluate(node.children.at(0));
        if (missing_) return 0;
        const std::int64_t right = evaluate(node.children.at(1));
        // A blank divisor comes back as 0 and would otherwise be reported as a division by zero.
        if (missing_) return 0;
        if (node.text == "+") return checkedAdd(left, right);
        if (node.text == "-") return checkedAdd(left, -checkUnits(right));
        if (node.text == "*") return checkedMultiply(left, right);
        return checkedDivide(left, right);
    }
    case Expression::Kind::Call: return call(*this, node);
    }
    throw std::invalid_argument("Unknown calculation node.");
}

std::int64_t FormulaContext::operand(const std::string& name) {
    // Tested first, so a field or variable called count is never reached. Without a list the count
    // is 0.
    if (name == "count") {
        const std::size_t count = list_ ? list_->size() : 0;
        if (count > static_cast<std::size_t>(maxFormulaUnits / unit)) {
            throw std::runtime_error("Calculation exceeds one billion units.");
        }
        return static_cast<std::int64_t>(count) * unit;
    }
    if (current_) {
        // A field held by the current record wins over a variable of the same name. Without a
        // record, the name can only be a variable.
        if (const auto value = current_->values.find(name)) {
            if (!value->present()) {
                if (!quiet_) throw MissingOperand("Missing " + findField(name).label);
                missing_ = true;
                return 0;
            }
            // A value that is present but not a number throws in quiet mode too.
            if (!value->number()) {
                throw std::runtime_error("Invalid " + findField(name).label + " in record " +
                                         std::to_string(current_->id));
            }
            return recordMillionths(*value->number());
        }
    }
    return variable(name);
}

std::int64_t FormulaContext::variable(const std::string& name) {
    if (const auto known = variables_.find(name); known != variables_.end()) return known->second;
    const auto& declared = design_->variables;
    const auto match = std::find_if(declared.begin(), declared.end(),
                                    [&](const Variable& v) { return lowercaseName(v.name) == name; });
    if (match == declared.end()) throw std::invalid_argument("Unknown calculation variable: " + name);
    // resolving_ holds the variables being worked out right now. If a uses b and b uses a, the
    // second insert of a fails and ends the recursion.
    if (!resolving_.insert(name).second) throw std::invalid_argument("Circular variable reference: " + name);
    // Taken off again on failure too, so a later formula naming the variable
    // gets its own error rather than a false cycle.
    struct Resolved {
        std::set<std::string>& names;
        const std::string& name;
        ~Resolved() { names.erase(name); }
    } resolved{resolving_, name};
    // Always runs over sources_ with no current record, whatever the calling formula sees. The
    // result is therefore the same for every caller and can be cached by name alone, and no blank
    // record field can end up in it.
    const std::int64_t value = calculate(match->expression, *sources_, nullptr);
    variables_.emplace(name, value);
    return value;
}

std::int64_t FormulaContext::aggregate(const std::string& function, const std::string& field) {
    // The key holds the list's address, not its contents, so a list must stay unchanged while this
    // context is in use.
    const auto key = std::make_tuple(list_, function, field);
    if (const auto known = aggregates_.find(key); known != aggregates_.end()) return known->second;
    std::int64_t total = 0;
    std::int64_t count = 0;
    // Both start at the opposite end of the range, so the first value replaces them; they are read
    // only when count is above 0.
    std::int64_t smallest = maxFormulaUnits;
    std::int64_t largest = -maxFormulaUnits;
    // min and max keep no total, so they cannot fail because the sum would leave the bound.
    const bool adds = function == "sum" || function == "avg";
    for (const Source* source : list_ ? *list_ : SourceList{}) {
        const FieldView value = source->value(field);
        const auto number = value.number();
        // Blank and non-numeric values are not counted either, so avg divides by the entered ones
        // only.
        if (!value.present() || !number) continue;
        const std::int64_t x = recordMillionths(*number);
        ++count;
        if (adds) total = checkedAdd(total, x);
        smallest = std::min(smallest, x);
        largest = std::max(largest, x);
    }
    std::int64_t result = 0;
    if (function == "sum") {
        result = total;
    } else if (count == 0) {
        // A sum over nothing is 0, but the other functions have no result to give.
        throw std::runtime_error(function + "(" + field + ") has no entered values.");
    } else if (function == "avg") {
        // The count is scaled to millionths like the total: 10 over three values is 10000000 by
        // 3000000, giving 3333333.
        result = checkedDivide(total, count * unit);
    } else {
        result = function == "min" ? smallest : largest;
    }
    aggregates_.emplace(key, result);
    return result;
}

}  // namespace pole::invoice::rules
