#pragma once

#include "Calculator/DecayEvaluation.h"
#include "Calculator/DecayModel.h"

namespace pole {
struct Inspection;
}

namespace pole::decay {

// Writes a calculator result into the record: disposition (never lowered),
// effective circumference and its basis, the state text, reference id and
// layer switch, cleared strokes, the findings appended to the notes and the
// signature. Throws std::runtime_error, leaving the record untouched, when
// the notes would reach 256 UTF-16 code units.
void commitCalculatorResult(Inspection& record, const Input& input, const Evaluation& evaluation);

}  // namespace pole::decay
