#pragma once

#include "Calculator/DecayModel.h"

#include <string>
#include <string_view>

namespace pole::decay {

// The one-line state text kept in "calculator_input":
// "DWKS1 <original> <variant> <count>" then " <kind> <first> <second> <coverage> <side>" per area.
std::string writeCalculatorState(const Input& input);

// Reads a state text; the empty text is the empty input. Throws
// std::runtime_error "Unsupported or damaged calculator data.",
// "Invalid calculator area." or "Unexpected calculator data.".
Input readCalculatorState(std::string_view text);

}  // namespace pole::decay
