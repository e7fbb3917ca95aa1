#pragma once

#include "InvoiceRules/Design.h"

#include <set>
#include <string>
#include <string_view>

namespace pole::invoice {

// Adds the field of every leaf of the rule.
void collectRuleFields(std::set<std::string>& fields, const rules::Condition& rule);

// One line describing a rule, for example "(Height at-least 40 OR NONE of
// (Inspection Method has Visual))".
std::string ruleSummary(const rules::Condition& rule);

// The display name of a stored inspection method ("Partial" is shown as
// "Partial Excavate"); names without their own display name are kept.
std::string methodLabel(std::string_view method);

}  // namespace pole::invoice
