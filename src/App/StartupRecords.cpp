#include "App/StartupRecords.h"

#include "App/HandheldRecord.h"
#include "Configuration/Catalogs.h"
#include "Configuration/Text.h"
#include "Records/Connection.h"
#include "Records/ReferenceData.h"
#include "Records/ReferenceStore.h"
#include "Records/Statement.h"

#include <stdexcept>
#include <vector>

namespace pole {

namespace {

std::optional<std::int64_t> newestRecordId(const Database& database) {
    Statement statement(database.connection(), "SELECT max(id) FROM inspections");
    if (!statement.stepRow() || statement.columnIsNull(0)) return std::nullopt;
    return statement.columnInt64(0);
}

}  // namespace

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

void openStartupRecord(HandheldRecord& owner, Database& database, const DeviceSettings& settings) {
    Inspection current;
    if (std::optional<Inspection> draft = database.latestDraft()) {
        current = std::move(*draft);
    } else if (const auto newest = newestRecordId(database)) {
        current = database.loadInspection(*newest);
    } else {
        // A new record stays unsaved until the user starts it.
        current.header.customer = settings.customer;
        current.header.inspector = settings.inspector;
    }
    owner.replace(std::move(current));
    const Inspection& opened = owner.record();
    if (opened.id != 0 && opened.status != InspectionStatus::Completed && trim(opened.header.inspector).empty() &&
        !settings.inspector.empty()) {
        owner.store({"inspector", [&settings](Inspection& record) { record.header.inspector = settings.inspector; }});
    }
}

Inspection modeSwitchRecord(Database& database, const Inspection& current) {
    if (std::optional<Inspection> draft = database.latestDraft()) return std::move(*draft);
    std::vector<Inspection> saved = database.searchInspections("");
    for (Inspection& record : saved) {
        if (record.id == current.id) return std::move(record);
    }
    // Newest first: the last one has the smallest id.
    if (saved.empty()) return Inspection{};
    return std::move(saved.back());
}

std::string integrityCheckOf(const std::filesystem::path& databaseFile) {
    const auto connection = openConnection(databaseFile, DatabaseFile::StoreReader);
    Statement statement(connection.get(), "PRAGMA integrity_check");
    if (!statement.stepRow()) throw std::runtime_error("Integrity check returned no result");
    return statement.columnText(0);
}

}  // namespace pole
