#pragma once

#include "Records/Inspection.h"

namespace pole {

// Copies the pole number, the header location and "vintage",
// "preservative", "original", "species", "class" and "height" from `source`
// into `target`; a value the source lacks is copied as empty text. Nothing
// else of the target changes.
void copyPreviousFields(Inspection& target, const Inspection& source);

// Whether copying would overwrite text in any of those members.
bool copyTargetHasData(const Inspection& record);

}  // namespace pole
