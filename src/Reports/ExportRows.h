#pragma once

#include "Configuration/ExportDefinition.h"
#include "Records/Inspection.h"

#include <optional>
#include <string>
#include <vector>

namespace pole::exports {

// An export definition with the table it yields: the header, one row of cell
// texts per record and the records, all in ascending id order.
struct ExportTable : ExportDefinition {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<Inspection> inspections;
};

// Keeps the records the definition asks for ("saved": completed only),
// sorts them by id and writes each field's cell text.
ExportTable exportRows(std::vector<Inspection> records, const ExportDefinition& definition);

// %.17g with trailing zeros dropped; "inf", "nan", "nan(ind)" and
// "nan(snan)" for the special values, "-" before any negative one. Empty for
// no value.
std::string formatNumber(std::optional<double> value);

}  // namespace pole::exports
