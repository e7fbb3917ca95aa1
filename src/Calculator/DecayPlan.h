#pragma once

#include "Calculator/DecayEvaluation.h"
#include "Calculator/DecayModel.h"

namespace pole {

// What the calculator hands to the code that stores its result.
struct DecayPlan {
    decay::Input input;
    decay::Evaluation evaluation;
    bool renderDiagram = false;  // true: re-render the record's calculator diagram bitmap
};

}  // namespace pole
