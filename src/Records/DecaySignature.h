#pragma once

#include "Records/Inspection.h"

namespace pole::decay {

// True when the record's effective circumference and disposition are still
// the ones the decay calculator accepted: "effective_basis" is
// "calculator-deduction" or "disposition-assigned" and "calculator_signature"
// equals original|effective|disposition.
bool calculatorSignatureMatches(const Inspection& record);

}  // namespace pole::decay
