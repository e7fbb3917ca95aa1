#include "Records/Database.h"
#include "Records/ColumnGroups.h"
#include "Records/FieldRules.h"
#include "Records/HeaderRules.h"
#include "Records/RecordColumns.h"
#include "Records/RecordPhotos.h"
#include "Records/Statement.h"

#include <stdexcept>

namespace pole {

namespace {

// The header rules' sentences, then every field rule's message, each
// followed by one space; empty when the record may be completed.
std::string ruleRefusal(const Inspection& record) {
    std::string text = validateRecordHeader(record, true);
    for (const auto& message : validateInspection(record)) text += message + " ";
    return text;
}

bool hasProblems(const Inspection& record) {
    return !validateRecordHeader(record, true).empty() || !validateInspection(record).empty();
}

void runWithId(sqlite3* connection, const char* sql, std::int64_t id) {
    Statement statement(connection, sql);
    statement.bindInt64(1, id);
    statement.stepDone();
}

}  // namespace

std::filesystem::path Database::mediaFolder() const {
    return std::filesystem::weakly_canonical(fileName()).parent_path() / "media";
}

void Database::saveInspection(const Inspection& record) {
    SavepointGuard guard(connection_);
    updateHeader(record);
    const bool problems = hasProblems(record);
    {
        Statement statement(connection_,
                            "UPDATE inspections SET pole_number=?,notes=?,status=CASE WHEN ? THEN 'Draft' ELSE status "
                            "END WHERE id=?");
        statement.bindText(1, record.pole_number);
        statement.bindText(2, record.notes);
        statement.bindInt64(3, problems ? 1 : 0);
        statement.bindInt64(4, record.id);
        statement.stepDone();
    }
    storeDrawingData(connection_, record, mediaFolder());
    writeRecordColumns(connection_, record, record.status == InspectionStatus::Draft || problems);
    if (gpsEnabled_ && record.gps) writeGpsColumns(connection_, record.id, *record.gps);
    guard.release();
}

namespace {

// Clears the three slots and stores the present staged photos into slots 1
// upward without gaps.
void storeStagedPhotos(Database& database, const Inspection& record, const PhotoSlots& photos) {
    clearPhotoColumns(database.connection(), record.id);
    int slot = 1;
    for (const auto& staged : photos)
        if (staged) database.savePhoto(record, slot++, *staged);
}

}  // namespace

void Database::saveDraft(const Inspection& record, const PhotoSlots& photos) {
    if (record.status == InspectionStatus::Completed)
        throw std::runtime_error("Only a draft can be saved without completion validation.");
    SavepointGuard guard(connection_);
    saveInspection(record);
    storeStagedPhotos(*this, record, photos);
    guard.release();
}

void Database::completeInspection(const Inspection& record) {
    if (const auto refusal = ruleRefusal(record); !refusal.empty()) throw std::runtime_error(refusal);
    SavepointGuard guard(connection_);
    saveInspection(record);
    runWithId(connection_, "UPDATE inspections SET status='Completed' WHERE id=?", record.id);
    runWithId(connection_, "UPDATE inspections SET header_township=NULL,header_range=NULL,header_section=NULL WHERE id=?",
              record.id);
    guard.release();
}

void Database::completeWithPhotos(const Inspection& record, const PhotoSlots& photos) {
    SavepointGuard guard(connection_);
    completeInspection(record);
    storeStagedPhotos(*this, record, photos);
    guard.release();
}

}  // namespace pole
