#pragma once

#include "Invoice/Calculation.h"

#include <cstddef>
#include <string>
#include <vector>

namespace pole::invoice {

// At most this many records are spelt out for one line.
inline constexpr std::size_t maxExplainedRecords = 200;

// How one record took part in a line: "Record 12 - Pole P-1\nIncluded - Units 3"
// and the values the calculation saw for it.
struct RecordExplanation {
    std::string heading;
    std::string values;
};

// The texts that explain one calculated line, in the order shown.
struct ItemExplanation {
    std::string title;     // the item's description
    std::string quantity;  // "Quantity 3 - $45.00"
    std::string rules;     // "Include: ...\nExclude: ..."
    std::string formula;   // "Quantity formula: ...", empty without a formula
    std::string notice;    // set when records were left out
    std::vector<RecordExplanation> records;
};

// Explains line `index` of the calculation. Throws std::out_of_range for an
// index that names no line, and std::invalid_argument "Unknown invoice
// field: " for a record value outside the catalogue.
ItemExplanation explainLine(const Calculation& calculation, std::size_t index);

}  // namespace pole::invoice
