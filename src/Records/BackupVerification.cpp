/*
 * Decides whether an open SQLite connection holds a backup that can be accepted, throwing at the
 * first check that fails. verifyBackup runs the checks inside runBackupCheck, which gives SQLite's
 * corruption errors one common message. The tag row is read early because its schema version
 * decides which tables are required and which of two media layouts is examined. Later queries rely
 * on the tables that earlier steps have established.
 */
#include "Records/Backup.h"

#include "Configuration/Diagnostics.h"
#include "Configuration/Files.h"
#include "Records/Inspection.h"

#include <fmt/format.h>

#include <stdexcept>

namespace pole {

namespace {

constexpr const char* unsupportedBackup = "This is not a supported DWKS NORV backup.";
constexpr const char* integrityFailure = "Backup database integrity check failed.";
constexpr const char* missingMedia = "Backup is missing a referenced image/drawing.";
constexpr const char* oversizedMedia = "Backup contains an oversized image/drawing.";

// The callers' queries select offending rows, so true means a fault was found.
bool anyRow(sqlite3* connection, const std::string& sql) {
    Statement statement(connection, sql);
    return statement.stepRow();
}

bool hasTable(sqlite3* connection, const char* name) {
    Statement statement(connection, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
    statement.bindText(1, name);
    return statement.stepRow();
}

void requireTables(sqlite3* connection, std::initializer_list<const char*> names, const char* message) {
    for (const char* name : names)
        if (!hasTable(connection, name)) throw std::runtime_error(message);
}

// Reads the tag row and returns its schema version.
std::int64_t checkMetadata(sqlite3* connection) {
    Statement metadata(connection, "SELECT application, format, schema_version FROM norv_backup_metadata");
    if (!metadata.stepRow()) throw std::runtime_error(unsupportedBackup);
    const std::int64_t schema = metadata.columnInt64(2);
    // Both ends of the range are accepted: 10 and 17 pass, 9 and 18 are refused.
    if (metadata.columnText(0) != backupApplication || metadata.columnIsNull(1) || metadata.columnInt64(1) != backupFormat ||
        metadata.columnIsNull(2) || schema < 10 || schema > 17)
        throw std::runtime_error(unsupportedBackup);
    // Exactly one tag row may exist; a second would leave open which one describes the file.
    if (metadata.stepRow()) throw std::runtime_error("Invalid backup metadata.");
    return schema;
}

// For schemas 10 to 15, where photo bytes are rows of inspection_photos and media paths are
// name/value rows of inspection_fields. A size equal to the limit passes, and a NULL has no length
// and is not selected.
void checkNarrowLayoutMedia(sqlite3* connection) {
    if (anyRow(connection, fmt::format("SELECT 1 FROM inspection_photos WHERE length(data)>{} LIMIT 1",
                                       maxMediaFileBytes)))
        throw std::runtime_error("Backup contains an oversized photo.");
    if (anyRow(connection,
               "SELECT 1 FROM inspection_fields f WHERE f.name IN ('drawing_path','photo1','photo2','photo3') "
               "AND f.value<>'' AND NOT EXISTS(SELECT 1 FROM norv_backup_assets a WHERE a.path=f.value) LIMIT 1"))
        throw std::runtime_error(missingMedia);
}

void checkWideLayoutMedia(sqlite3* connection, bool includeEdm) {
    // Never stepped: preparing it makes SQLite resolve every column name, so a missing column
    // fails here. LIMIT 0 shows that no rows are wanted.
    Statement columns(connection, "SELECT " + requiredInspectionColumns(includeEdm) + " FROM inspections LIMIT 0");
    if (anyRow(connection, fmt::format("SELECT 1 FROM inspections WHERE length(image_1_data)>{0} OR "
                                       "length(image_2_data)>{0} OR length(image_3_data)>{0} OR "
                                       "length(drawing_data)>{0} LIMIT 1",
                                       maxMediaFileBytes)))
        throw std::runtime_error(oversizedMedia);
    // A drawing needs an asset only when its bytes are not in the record itself, while a photo
    // path needs one in each case. A drawing that is present but empty gets no asset from
    // storeAssets and still passes, as its data is not NULL.
    if (anyRow(connection,
               "SELECT 1 FROM (SELECT drawing_path AS path FROM inspections WHERE drawing_path<>'' "
               "AND drawing_data IS NULL UNION ALL SELECT photo1 FROM inspections WHERE photo1<>'' "
               "UNION ALL SELECT photo2 FROM inspections WHERE photo2<>'' "
               "UNION ALL SELECT photo3 FROM inspections WHERE photo3<>'') r "
               "WHERE NOT EXISTS(SELECT 1 FROM norv_backup_assets a WHERE a.path=r.path) LIMIT 1"))
        throw std::runtime_error(missingMedia);
}

}  // namespace

void runBackupCheck(const std::function<void()>& check) {
    try {
        check();
    } catch (const DatabaseError& error) {
        // SQLite keeps the primary code in the low byte of an extended one. SQLITE_CORRUPT_INDEX
        // is 779, and 779 & 0xff gives 11, SQLITE_CORRUPT; other errors are rethrown as they came.
        if ((error.code() & 0xff) != SQLITE_CORRUPT) throw;
        diagnostics::logFailure("Backup check:", static_cast<std::uint32_t>(error.code()), error.what());
        throw std::runtime_error(integrityFailure);
    }
}

namespace {

void verifySoundBackup(sqlite3* connection) {
    {
        // The store and every backup it writes are UTF-8.
        Statement encoding(connection, "PRAGMA encoding");
        if (!encoding.stepRow() || encoding.columnText(0) != "UTF-8")
            throw std::runtime_error(unsupportedBackup);
    }
    const std::int64_t schema = checkMetadata(connection);
    {
        Statement version(connection, "PRAGMA user_version");
        // The version stands in the file twice, in the tag row and in the database header, and
        // both must agree before it steers the checks below.
        if (!version.stepRow() || version.columnInt64(0) != schema)
            throw std::runtime_error("Backup schema version does not match its metadata.");
    }
    {
        Statement integrity(connection, "PRAGMA integrity_check");
        // A sound file yields the single row "ok"; problems come as rows of their own, so a
        // further row also counts as failure.
        if (!integrity.stepRow() || integrity.columnText(0) != "ok" || integrity.stepRow())
            throw std::runtime_error(integrityFailure);
    }
    if (anyRow(connection, "PRAGMA foreign_key_check"))
        throw std::runtime_error("Backup record relationships are damaged.");
    // Comes before the media queries, so an absent table is reported by this message and not as an
    // SQL error from one of them.
    requireTables(connection,
                  {"inspections", "reference_sets", "pole_dimensions", "cadastral_features", "cadastral_vertices",
                   "circumference_references", "norv_backup_assets"},
                  "The backup is missing required application tables.");
    // The design table's name depends on the version: 13 needs invoice_design_versions, 14 and
    // later invoice_designs. Schema 12 skips this block but still needs the timesheet tables, and
    // 10 and 11 need neither group.
    if (schema >= 13)
        requireTables(connection,
                      {schema == 13 ? "invoice_design_versions" : "invoice_designs", "invoice_design_assets",
                       "invoice_runs"},
                      "The backup is missing invoice design/history tables.");
    if (schema >= 12)
        requireTables(connection, {"timesheet_employees", "timesheet_weeks", "timesheet_defaults", "timesheet_hours"},
                      "The backup is missing timesheet tables.");
    if (anyRow(connection,
               fmt::format("SELECT 1 FROM norv_backup_assets WHERE length(data)>{} LIMIT 1", maxMediaFileBytes)))
        throw std::runtime_error(oversizedMedia);
    if (schema <= 15)
        checkNarrowLayoutMedia(connection);
    else
        checkWideLayoutMedia(connection, schema == 17);
}

}  // namespace

void verifyBackup(sqlite3* connection) {
    runBackupCheck([connection] { verifySoundBackup(connection); });
}

std::string requiredInspectionColumns(bool includeEdm) {
    std::string columns =
        "id,uuid,created_local,status,customer,inspector,weather,map_number,location,township,township_direction,"
        "range_number,range_direction,section,side,pole_number,notes,job_number";
    // EDM is left out here and added at the end only on request, so a schema-16 backup is not
    // refused for lacking it and the name cannot appear twice.
    for (const auto key : inspectionFieldKeys())
        if (key != "EDM") columns += fmt::format(",{}", key);
    columns += ",construction_codes,inspection_methods,latitude,longitude,GPSDateTimeUTC,GPSHorizontalAccuracy,"
               "GPSFixQuality,GPSSatellitesUsed,GPSHDOP,GPSPositionSource,GPSAccuracyMethod,drawing_data,"
               "image_1_mime,image_1_data,image_2_mime,image_2_data,image_3_mime,image_3_data";
    // Four kinds with five slots each give 20 names, from ext_int_1 to ext_bool_5.
    for (const char* kind : {"int", "float", "text", "bool"})
        for (int slot = 1; slot <= 5; ++slot) columns += fmt::format(",ext_{}_{}", kind, slot);
    if (includeEdm) columns += ",EDM";
    return columns;
}

}  // namespace pole
