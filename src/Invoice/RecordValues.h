#pragma once

#include "InvoiceRules/FormulaContext.h"
#include "Records/Inspection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pole::invoice {

// One invoice field of a saved record as rules and formulas see it. Throws
// "Unknown invoice field: " for a key outside the catalogue, and
// std::runtime_error naming the record for a stored value that the field's
// type cannot read.
rules::FieldValue sourceValue(const Inspection& record, const std::string& key);

// Hundredths of a stored number; empty when the text holds no digit or is
// not a plain number with at most two decimals.
std::optional<std::int64_t> parseRecordNumber(std::string_view text);

}  // namespace pole::invoice
