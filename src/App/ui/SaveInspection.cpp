#include "App/ui/RecordEntry.h"
#include "App/ui/ScreenContext.h"

namespace pole {

bool RecordEntry::saveCurrentInspection() {
    return context_.record().save();
}

}  // namespace pole
