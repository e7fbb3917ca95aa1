#include "App/ui/RecordEntry.h"

#include "App/StartupRecords.h"
#include "Configuration/Diagnostics.h"

namespace pole {

RecordEntry::RecordEntry(ScreenContext& context) : context_(context) {}

RecordEntry::~RecordEntry() = default;

void RecordEntry::installReferences(Database& database, const std::filesystem::path& programFolder) {
    try {
        installBrandCatalogs(database, programFolder);
    } catch (const std::exception& error) {
        warnings_.brand = error.what();
        diagnostics::log("Brand reference initialization warning: " + warnings_.brand);
    }
    try {
        installCircumferenceReference(database, programFolder);
    } catch (const std::exception& error) {
        warnings_.circumference = error.what();
        diagnostics::log("Circumference reference initialization warning: " + warnings_.circumference);
    }
}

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
