#pragma once

#include "InvoiceRules/FieldCatalog.h"
#include "InvoiceRules/Formula.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pole::invoice::rules {

// At most maxBytes bytes, no byte below 32 and none equal to 127; unless
// blank is allowed, something must remain after trimming.
bool isPlainText(std::string_view text, std::size_t maxBytes, bool allowBlank);

// The comparison operators allowed for a field type, in display order.
const std::vector<std::string>& operatorsForField(FieldType type);

// Hundredths of a comparison value; empty when it holds no digit at all or
// breaks the rule of pole::parseHundredths.
std::optional<int> parseComparisonNumber(std::string_view text);

// True for a formula function name or an invoice field key (exact, so
// callers pass a lower-cased name).
bool isReservedName(std::string_view name);

// One step of the depth-first cycle check over variable formulas.
void visitVariable(const std::string& name, const std::map<std::string, CompiledFormula>& formulas,
                   std::set<std::string>& inProgress, std::set<std::string>& done);

}  // namespace pole::invoice::rules
