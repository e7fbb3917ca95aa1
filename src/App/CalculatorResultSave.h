#pragma once

#include "Calculator/DecayPlan.h"
#include "Records/Inspection.h"

#include <filesystem>
#include <functional>

namespace pole {

class Database;

// Stores a calculator plan into a copy of `record`: the result through
// decay::commitCalculatorResult, then, when the plan asks for it, a new
// diagram bitmap "media/<id>/calculator-{GUID}.bmp" of the data folder named
// by "drawing_path", and has `store` save the copy (throwing its failure).
// The bitmap the record named before is removed once no stored record of
// `database` names it. Returns the saved copy; throws (with the database and
// the record's former bitmap untouched) when any step fails.
Inspection saveCalculatorResult(const Inspection& record, const DecayPlan& plan, Database& database,
                                const std::filesystem::path& dataFolder,
                                const std::function<void(const Inspection&)>& store);

}  // namespace pole
