#pragma once

#include "Calculator/DecayPlan.h"
#include "Records/Inspection.h"

#include <filesystem>

namespace pole {

class Database;

// Stores a calculator plan into a copy of `record`: the result through
// decay::commitCalculatorResult, then, when the plan asks for it, a new
// diagram bitmap "media/<id>/calculator-{GUID}.bmp" of the data folder named
// by "drawing_path", and saves the copy. The bitmap the record named before
// is removed once no stored record names it. Returns the saved copy; throws
// (with the database and the record's former bitmap untouched) when any
// step fails.
Inspection saveCalculatorResult(const Inspection& record, const DecayPlan& plan, Database& database,
                                const std::filesystem::path& dataFolder);

}  // namespace pole
