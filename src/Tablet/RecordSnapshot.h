#pragma once

#include "Records/Inspection.h"
#include "Records/ReferenceData.h"

#include <string>

namespace pole {

// Everything of a record that another session could change, as one text:
// two records with equal snapshots hold the same values. Extension values
// and photos are not part of it.
std::string recordSnapshot(const Inspection& record);

// The inspection warnings SAVE RECORD shows, and the key that tells a
// warning already shown for the same values.
struct InspectionWarning {
    std::string text;
    std::string key;
};
// `screening` is the circumference check of the reference data; any answer
// but "in range" adds its message.
InspectionWarning inspectionWarning(const Inspection& record, int warningPercent, const ReferenceCheck& screening);

}  // namespace pole
