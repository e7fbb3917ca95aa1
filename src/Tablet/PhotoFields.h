#pragma once

#include "Records/Inspection.h"

#include <string>
#include <vector>

namespace pole {

// The photo file fields ("photo1" to "photo3") of a record about to be stored
// with these photo slots. The database keeps the present slots from slot 1 up,
// so the fields of the slots it holds go; the files that could not be read
// keep their paths, in the slots after the stored photos.
void placePhotoFields(Inspection& record, const PhotoSlots& photos, const std::vector<std::string>& unreadFiles);

}  // namespace pole
