/*
 * Decides whether a record meets a rule tree, and renders such trees as text. A group combines the
 * outcomes of its children, while a leaf reads the record's value of its field and compares it.
 * Outcomes are 0 for no, 1 for yes and 2 for undecided, which arises when a comparison meets a
 * blank value. A leaf that is reached needs its field among the record's prepared values, and
 * collectRuleFields gathers the names of those fields.
 */
#include "InvoiceRules/RuleMatching.h"

#include "InvoiceRules/FieldCatalog.h"
#include "InvoiceRules/FormulaContext.h"
#include "InvoiceRules/Validation.h"

#include <stdexcept>

namespace pole::invoice {

using rules::Condition;
using rules::FieldType;
using rules::Source;

namespace rules {

namespace {

// The display name of a method as a view of a literal or of the input.
std::string_view methodDisplayName(std::string_view method) {
    if (method == "Sound and Bore") return "Sound & Bore";
    if (method == "Partial") return "Partial Excavate";
    if (method == "Full Excavate" || method == "Excavated" || method == "EXCAVATED") return "Excavate";
    return method;
}

// The record's value of a leaf's field; std::out_of_range when the record
// was not prepared with it.
FieldView leafValue(const Source& source, int slot, const std::string& field) {
    // findSlot is empty for a negative slot too, so a field without a slot takes the same path as
    // one the record lacks.
    const auto value = source.values.findSlot(slot);
    if (!value) return source.value(field);  // throws with the key
    return *value;
}

// The comparison of a leaf with the record's value of its field.
bool compare(const Condition& leaf, const FieldView& v, int slot) {
    const std::string_view op = leaf.op;
    // These two operators come before the blank test because a blank value can answer them.
    if (op == "missing") return !v.present();
    if (op == "present") return v.present();
    if (!v.present()) return false;
    const std::string& value = leaf.value;
    const std::string_view field = leaf.field;
    switch (slot >= 0 ? fieldAt(slot).type : findField(leaf.field).type) {
    case FieldType::List:
        // Only the methods field has its comparison value translated, so a rule holding "Partial"
        // looks for the member "Partial Excavate". Members must match in full.
        return v.members().contains(field == "methods" ? methodDisplayName(value) : std::string_view(value));
    case FieldType::Numeric: {
        const auto parsed = parseComparisonNumber(value);
        const bool hasDigit = value.find_first_of("0123456789") != std::string::npos;
        // Validation admits only nonnegative numbers with two decimals; a
        // value it would refuse is never read as some other number.
        if (hasDigit && !parsed) throw std::invalid_argument("Enter a nonnegative number with at most two decimals.");
        // A value without any digit, such as an empty one, is compared as 0.
        const std::int64_t compared = parsed.value_or(0);
        const auto number = v.number();
        // An entered value that yielded no number meets no comparison, not even not-equal.
        if (!number) return false;
        const std::int64_t n = *number;
        if (op == "equals") return n == compared;
        if (op == "not-equal") return n != compared;
        if (op == "greater") return n > compared;
        if (op == "at-least") return n >= compared;
        if (op == "less") return n < compared;
        return n <= compared;
    }
    case FieldType::YesNo: {
        // An entered value that is neither yes nor no counts as no.
        const bool yes = v.yes().value_or(false);
        const bool wanted = std::string_view(value) == "true";
        return op == "equals" ? yes == wanted : yes != wanted;
    }
    case FieldType::Text:
        if (op == "contains") return v.text().find(value) != std::string_view::npos;
        if (op == "equals") return v.text() == value;
        return v.text() != value;
    }
    return false;
}

}  // namespace

int Condition::evaluate(const Source& source) const {
    const std::string_view kind = op;
    if (kind == "all" || kind == "any" || kind == "none") {
        const bool all = kind == "all";
        const bool any = kind == "any";
        bool undecided = false;
        for (const Condition& child : children) {
            const int outcome = child.evaluate(source);
            // One no settles "all", and one yes settles "any" and "none", whatever is undecided
            // among the other children. For "none", outcomes 0 and 2 give 2, but 2 and 1 give 0.
            if (all && outcome == 0) return 0;
            if (!all && outcome == 1) return any ? 1 : 0;
            undecided = undecided || outcome == 2;
        }
        if (undecided) return 2;
        // No child was decisive or undecided, so "any" fails while "all" and "none" hold. An empty
        // group ends here as well.
        return any ? 0 : 1;
    }
    const int slot = fieldSlot(field);
    const FieldView v = leafValue(source, slot, field);
    // A blank value is undecided and not a plain no; otherwise a "none" group would hold for
    // records whose field was never filled in.
    if (!v.present() && kind != "present" && kind != "missing") return 2;
    return compare(*this, v, slot) ? 1 : 0;
}

}  // namespace rules

void collectRuleFields(std::set<std::string>& fields, const Condition& rule) {
    if (rule.isGroup()) {
        for (const Condition& child : rule.children) collectRuleFields(fields, child);
        return;
    }
    fields.insert(rule.field);
}

std::string ruleSummary(const Condition& rule) {
    if (rule.isGroup()) {
        // The wording follows evaluate(): an empty "any" matches nothing, an empty "all" or "none"
        // everything.
        if (rule.children.empty()) return rule.op == "any" ? "No records" : "All records";
        // "none" is joined with OR because one child that holds is enough to fail it.
        const char* joiner = rule.op == "all" ? " AND " : " OR ";
        std::string text = rule.op == "none" ? "NONE of (" : "(";
        for (std::size_t i = 0; i < rule.children.size(); ++i) {
            if (i > 0) text += joiner;
            text += ruleSummary(rule.children[i]);
        }
        return text + ")";
    }
    std::string text = rules::findField(rule.field).label + " " + rule.op;
    if (!rule.value.empty()) text += " " + rule.value;
    return text;
}

std::string methodLabel(std::string_view method) { return std::string(rules::methodDisplayName(method)); }

}  // namespace pole::invoice
