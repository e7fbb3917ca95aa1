#pragma once

#include "InvoiceRules/Design.h"

#include <cstddef>
#include <string>
#include <vector>

namespace pole::invoice {

// How many named variables a template may hold.
inline constexpr std::size_t maxVariables = 32;

// The name a new variable gets: "variable_" and the first number from the
// count plus one that no variable is named with yet.
std::string nextVariableName(const std::vector<rules::Variable>& variables);

// Checks a template as it would be with these variables: the variable
// rules, and the whole template when it has items (so an item formula that
// uses a removed or renamed variable is refused). Throws the first fault.
void checkVariables(const rules::Design& design, const std::vector<rules::Variable>& variables);

}  // namespace pole::invoice
