#pragma once

#include "InvoiceRules/FieldCatalog.h"
#include "InvoiceRules/FormulaContext.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace norv::test {

// A record's values filled key by key as a calculation run prepares them; a
// key given twice keeps its first value.
inline pole::invoice::rules::FieldValues preparedValues(
    std::initializer_list<std::pair<std::string, pole::invoice::rules::FieldValue>> values) {
    pole::invoice::rules::FieldValues prepared;
    for (const auto& [key, value] : values) prepared.emplaceSlot(pole::invoice::rules::fieldSlot(key), key, value);
    return prepared;
}

}  // namespace norv::test
