#pragma once

#include "Calculator/DecayModel.h"
#include "Calculator/DecayReference.h"
#include "Records/DecaySignature.h"
#include "Records/Inspection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pole::decay {

struct Deduction {
    std::optional<double> inches;  // empty when the table has no value
    std::int32_t rule = 0;         // forced disposition: 0 none, 1 REJECT, 2 DANGER
};

struct Evaluation {
    std::optional<std::int32_t> remaining;      // whole inches
    std::optional<std::int32_t> effective;      // set exactly when remaining is
    std::optional<std::int32_t> table1Minimum;  // tenths of an inch
    std::string disposition;                    // "DANGER", "REJECT" or empty
    std::string referenceId;
    bool complete = true;
    bool referencesAvailable = true;
    double totalDeduction = 0;

    friend bool operator==(const Evaluation&, const Evaluation&) = default;
};

// The circumference deduction of one area that passed pole::decayAreaError.
Deduction areaDeduction(std::int32_t original, const Area& area, const Reference& reference);

// Remaining and effective circumference and disposition of a whole input.
Evaluation evaluateCalculator(const Input& input, const Reference& reference);

// "SR 1.5 in", "DP 3 in X 2.5 in", "EP 2 in VOID 1 in SHELL", "HR 2 in SHELL";
// throws std::invalid_argument "Unknown decay type" for another kind.
std::string areaFinding(const Area& area);

// The effective circumference a disposition rank allows: the largest whole
// inch strictly below 50 % (2, DANGER) or 66 % (1, REJECT) of the original.
std::int32_t dispositionCap(std::int32_t rank, std::int32_t original);

// The findings of all areas joined with "; ".
std::string findingsText(const Input& input);

}  // namespace pole::decay

namespace pole {

// "DANGER" 2, "REJECT" 1, anything else 0.
std::int32_t dispositionRank(std::string_view disposition);

// The record's "original", "effective" and "disposition" joined with "|".
std::string decayStateKey(const Inspection& record);

}  // namespace pole
