/*
 * Carries a few pole values from one record to another and tells whether a record already holds
 * any of them. Both functions use the same key list, so a key added there is copied and checked
 * alike.
 */
#include "Entry/CopyPreviousFields.h"

#include <algorithm>
#include <array>

namespace pole {
namespace {

constexpr std::array<const char*, 6> copiedFields{"vintage", "preservative", "original", "species", "class", "height"};

}  // namespace

void copyPreviousFields(Inspection& target, const Inspection& source) {
    target.pole_number = source.pole_number;
    target.header.location = source.header.location;
    for (const char* key : copiedFields) target.fields[key] = inspectionFieldText(source, key);
}

bool copyTargetHasData(const Inspection& record) {
    return !record.pole_number.empty() || !record.header.location.empty() ||
           std::ranges::any_of(copiedFields, [&record](const char* key) { return !inspectionFieldText(record, key).empty(); });
}

}  // namespace pole
