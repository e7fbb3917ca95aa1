#include "App/StartupRecords.h"

#include "Configuration/Catalogs.h"
#include "Configuration/Text.h"
#include "Records/ReferenceData.h"
#include "Records/ReferenceStore.h"

#include <vector>

namespace pole {

void installBrandCatalogs(Database& database, const std::filesystem::path& programFolder) {
    std::vector<config::BrandCatalog> catalogs;
    catalogs.push_back(config::readBrandCatalog(programFolder / "SpeciesBrands.xml", "species"));
    catalogs.push_back(config::readBrandCatalog(programFolder / "TreatBrands.xml", "preservative"));
    ReferenceStore(database).importBrandCatalogs(catalogs);
}

void installCircumferenceReference(Database& database, const std::filesystem::path& programFolder) {
    ReferenceStore(database).installCircumferenceReferences(
        loadCircumferenceReferences(programFolder / "reference-data" / "circumference-v1.csv"));
}

Inspection startupRecord(Database& database, const DeviceSettings& settings) {
    Inspection current;
    if (std::optional<Inspection> draft = database.latestDraft()) {
        current = std::move(*draft);
    } else if (std::vector<Inspection> saved = database.searchInspections(""); !saved.empty()) {
        current = std::move(saved.front());
    } else {
        current.header.customer = settings.customer;
        current.header.inspector = settings.inspector;
    }
    if (current.status != InspectionStatus::Completed && trim(current.header.inspector).empty() &&
        !settings.inspector.empty()) {
        current.header.inspector = settings.inspector;
        // A new record stays unsaved until the user starts it.
        if (current.id != 0) database.saveInspection(current);
    }
    return current;
}

}  // namespace pole
