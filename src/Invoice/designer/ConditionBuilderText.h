#pragma once

#include "InvoiceRules/Design.h"
#include "InvoiceRules/FieldCatalog.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// What the condition views show and how their choices change a node, kept
// apart from the widgets.
namespace pole::invoice::designer {

// "is equal to" for "equals" and so on; "contains" for any other key.
std::string comparisonLabel(std::string_view op);

// The explanation beside a group's kind; an empty group says what it
// matches.
std::string groupDescription(std::string_view op, bool empty);

// The group kind list: ALL, ANY, NONE.
inline constexpr std::array<std::string_view, 3> groupKindLabels{"ALL", "ANY", "NONE"};
// 0 for "all", 1 for "any", 2 for any other op.
int groupKindIndex(std::string_view op);
// "all" for 0, "any" for 1, "none" for any other index (also -1).
std::string groupKindOp(int index);

// The fields a condition offers: the catalogue in its order, and the
// legacy "resistance_any" at the end only when the condition already uses
// it. `selected` is the entry of the condition's field (0 when none is).
struct FieldChoices {
    std::vector<rules::FieldInfo> fields;
    int selected = 0;
};
FieldChoices fieldChoices(const std::vector<rules::FieldInfo>& catalog, std::string_view field);

// The catalogue's entry for a key, else the field lookup's (which throws
// "Unknown invoice field: " for a key nobody knows).
const rules::FieldInfo& fieldInfo(const std::vector<rules::FieldInfo>& catalog, std::string_view key);

// The comparisons offered for the leaf's field and the one selected. An op
// the field does not offer becomes "has" (list) or "equals" (others), unless
// `keep` is set: then the op stays and nothing is selected (-1).
struct ComparisonChoice {
    std::vector<std::string> offered;
    int selected = -1;
    std::string op;
};
ComparisonChoice chooseComparison(const rules::FieldInfo& field, const std::string& op, bool keep);

// The user picked another field: its key, an empty value and a comparison
// it offers.
void chooseField(rules::Condition& leaf, const rules::FieldInfo& field);
// The user picked a comparison: "present" and "missing" empty the value
// when they replace another comparison.
void chooseComparisonOp(rules::Condition& leaf, const std::string& op);

// The editor of a leaf's comparison value.
enum class ValueEditorKind { None, Choice, Number, Text };
struct ValueChoice {
    std::string label;
    std::string value;
    bool operator==(const ValueChoice&) const = default;
};
struct ValueEditor {
    ValueEditorKind kind = ValueEditorKind::Text;
    std::vector<ValueChoice> choices;
    // The choice holding the leaf's value; a value no choice stores is added
    // as one more choice and selected; nothing is selected (-1) for an empty
    // value.
    int selected = -1;
};
ValueEditor valueEditorFor(const rules::FieldInfo& field, const rules::Condition& leaf);

// A condition view narrower than this puts comparison and value under the
// field.
inline constexpr int narrowConditionWidth = 650;

}  // namespace pole::invoice::designer
