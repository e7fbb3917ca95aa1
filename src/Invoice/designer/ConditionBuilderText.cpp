/*
 * Works out what the editor of a condition offers: the fields, the comparisons, the kind of value
 * entry and the wording around them. The type of the leaf's field decides the comparisons and,
 * together with its key and the chosen comparison, the value editor. A change of field or
 * comparison goes through chooseField or chooseComparisonOp, which also clear or replace what the
 * change makes stale in the leaf.
 */
#include "Invoice/designer/ConditionBuilderText.h"

#include "InvoiceRules/Validation.h"

#include <algorithm>
#include <map>

namespace pole::invoice::designer {
namespace {

bool isPresence(std::string_view op) {
    return op == "present" || op == "missing";
}

std::vector<ValueChoice> fixedChoices(const rules::FieldInfo& field, std::string_view op) {
    if (field.type == rules::FieldType::YesNo) return {{"Yes", "true"}, {"No", "false"}};
    if (field.key == "methods") {
        return {{"Visual", "Visual"},
                {"Sound & Bore", "Sound & Bore"},
                {"Partial Excavate", "Partial Excavate"},
                {"Excavate", "Excavate"}};
    }
    // "contains" may look for part of a value, so it gets no list here and valueEditorFor falls
    // back to free entry.
    if (field.key == "disposition" && op != "contains") return {{"None", "None"}, {"REJECT", "REJECT"}, {"DANGER", "DANGER"}};
    return {};
}

}  // namespace

std::string comparisonLabel(std::string_view op) {
    static const std::map<std::string_view, std::string> labels{
        {"present", "has a value"},  {"missing", "is blank"},     {"equals", "is equal to"},
        {"not-equal", "is not equal to"}, {"greater", "is greater than"}, {"at-least", "is at least"},
        {"less", "is less than"},    {"at-most", "is at most"},   {"has", "includes"},
    };
    const auto found = labels.find(op);
    return found != labels.end() ? found->second : "contains";
}

std::string groupDescription(std::string_view op, bool empty) {
    std::string text = op == "all"   ? "All conditions must match (AND)."
                       : op == "any" ? "At least one condition must match (OR)."
                                     : "None of these conditions may match (NOT / OR).";
    // Nothing can fail in an empty "all" or match in an empty "none", so both hold; an empty "any"
    // has nothing that could match.
    if (empty) text += op == "any" ? " Empty group: no records match." : " Empty group: all records match.";
    return text;
}

int groupKindIndex(std::string_view op) {
    return op == "all" ? 0 : op == "any" ? 1 : 2;
}

std::string groupKindOp(int index) {
    return index == 0 ? "all" : index == 1 ? "any" : "none";
}

FieldChoices fieldChoices(const std::vector<rules::FieldInfo>& catalog, std::string_view field) {
    // Starts from a copy of the catalogue, so the legacy entry added below does not reach the
    // caller's list.
    FieldChoices choices{catalog, 0};
    if (field == "resistance_any") choices.fields.push_back(rules::findField(field));
    const auto found = std::find_if(choices.fields.begin(), choices.fields.end(),
                                    [field](const rules::FieldInfo& entry) { return entry.key == field; });
    if (found != choices.fields.end()) choices.selected = static_cast<int>(found - choices.fields.begin());
    return choices;
}

const rules::FieldInfo& fieldInfo(const std::vector<rules::FieldInfo>& catalog, std::string_view key) {
    const auto found =
        std::find_if(catalog.begin(), catalog.end(), [key](const rules::FieldInfo& entry) { return entry.key == key; });
    // A hit refers into `catalog`, so the reference lasts only as long as that vector is alive and
    // unchanged.
    return found != catalog.end() ? *found : rules::findField(key);
}

ComparisonChoice chooseComparison(const rules::FieldInfo& field, const std::string& op, bool keep) {
    ComparisonChoice choice{rules::operatorsForField(field.type), -1, op};
    auto found = std::find(choice.offered.begin(), choice.offered.end(), op);
    if (found == choice.offered.end() && !keep) {
        // The replacement needs a search of its own, as the first one ended without a hit. If that
        // finds nothing either, `selected` stays -1.
        choice.op = field.type == rules::FieldType::List ? "has" : "equals";
        found = std::find(choice.offered.begin(), choice.offered.end(), choice.op);
    }
    if (found != choice.offered.end()) choice.selected = static_cast<int>(found - choice.offered.begin());
    return choice;
}

void chooseField(rules::Condition& leaf, const rules::FieldInfo& field) {
    leaf.field = field.key;
    leaf.value.clear();
    // A comparison the new field also offers is kept, whereas the value is dropped in either case.
    leaf.op = chooseComparison(field, leaf.op, false).op;
}

void chooseComparisonOp(rules::Condition& leaf, const std::string& op) {
    // Tested before leaf.op is overwritten, as it needs the old op. Going from "equals" to
    // "missing" drops the value; going from "equals" to "not-equal" keeps it.
    if (op != leaf.op && isPresence(op)) leaf.value.clear();
    leaf.op = op;
}

ValueEditor valueEditorFor(const rules::FieldInfo& field, const rules::Condition& leaf) {
    if (isPresence(leaf.op)) return {ValueEditorKind::None, {}, -1};
    ValueEditor editor{ValueEditorKind::Choice, fixedChoices(field, leaf.op), -1};
    if (editor.choices.empty()) {
        editor.kind = field.type == rules::FieldType::Numeric ? ValueEditorKind::Number : ValueEditorKind::Text;
        return editor;
    }
    const auto found = std::find_if(editor.choices.begin(), editor.choices.end(),
                                    [&leaf](const ValueChoice& choice) { return choice.value == leaf.value; });
    if (found != editor.choices.end()) {
        editor.selected = static_cast<int>(found - editor.choices.begin());
    } else if (!leaf.value.empty()) {
        // Keeps an unlisted value visible instead of losing it. The search is exact, so "reject"
        // misses "REJECT" among the three disposition choices and becomes a fourth, selected at
        // index 3.
        editor.choices.push_back({leaf.value, leaf.value});
        editor.selected = static_cast<int>(editor.choices.size()) - 1;
    }
    return editor;
}

}  // namespace pole::invoice::designer
