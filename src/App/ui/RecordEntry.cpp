#include "App/ui/RecordEntry.h"

namespace pole {

RecordEntry::RecordEntry(ScreenContext& context, const ReferenceWarnings& warnings)
    : context_(context), warnings_(warnings) {}

RecordEntry::~RecordEntry() = default;

void RecordEntry::forgetGpsWarnings() {
    gps_.gpsWarningsShown.clear();
}

void RecordEntry::recordsCleared() {
    drawing_ = DrawingState{};
}

void RecordEntry::recordsReplaced() {
    flow_.drawing.reset();
}

}  // namespace pole
