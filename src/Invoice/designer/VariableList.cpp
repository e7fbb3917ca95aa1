/*
 * Names new template variables and tries out an edited variable list on a copy of the design, so
 * that a refused list leaves the design unchanged.
 */
#include "Invoice/designer/VariableList.h"

#include <algorithm>

namespace pole::invoice {

std::string nextVariableName(const std::vector<rules::Variable>& variables) {
    // With variable_1 and variable_3 present, the count gives 3, which is taken, so the name
    // becomes variable_4.
    std::size_t number = variables.size() + 1;
    const auto taken = [&variables](const std::string& name) {
        return std::any_of(variables.begin(), variables.end(),
                           [&name](const rules::Variable& variable) { return variable.name == name; });
    };
    while (taken("variable_" + std::to_string(number))) ++number;
    return "variable_" + std::to_string(number);
}

void checkVariables(const rules::Design& design, const std::vector<rules::Variable>& variables) {
    rules::Design candidate = design;
    candidate.variables = variables;
    candidate.validateVariables();
    // Without items the check of the whole template is skipped and the variable rules alone
    // decide.
    if (!candidate.items.empty()) candidate.validate();
}

}  // namespace pole::invoice
