/*
 * Brings an older database to the current layout in place, running the steps its version number
 * calls for. migrateSchema picks the steps; they carry values from measurement, media and side
 * tables into inspection_fields and from there into one wide row of inspections. Version 0 runs
 * through the same chain, so a new file and an old one arrive by the same code. visitSchemaLayouts
 * replays the steps in memory to show the layouts in between, so a change to a step also changes
 * what it shows. preserveMigrationSnapshots copies the database and has to run before
 * migrateSchema, which drops the tables it reads from.
 */
#include "Records/SchemaMigration.h"

#include "Configuration/Files.h"
#include "Records/Connection.h"
#include "Records/DatabaseCopy.h"
#include "Records/Inspection.h"
#include "Records/SchemaTables.h"
#include "Records/Statement.h"

#include <fmt/format.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pole {

namespace {

std::set<std::string> columnNames(sqlite3* connection, const std::string& table) {
    Statement statement(connection, "PRAGMA table_info(" + table + ")");
    std::set<std::string> names;
    while (statement.stepRow()) names.insert(statement.columnText(1));
    return names;
}

void execWithText(sqlite3* connection, const std::string& sql, std::string text) {
    execSqlWithText(connection, sql, {std::move(text)});
}

// Category, code table and the codes first offered for it.
struct InitialChoices {
    const char* category;
    const char* table;
    std::vector<std::string> codes;
};

const std::vector<InitialChoices>& initialChoices() {
    // Built once, on the first call, and shared by the seeding and by createBaseTables, which
    // takes its table names from here.
    static const std::vector<InitialChoices> choices = [] {
        std::vector<std::string> heights;
        // Gives 20, 25 and so on up to 140, 25 codes in all.
        for (int height = 20; height <= 140; height += 5) heights.push_back(std::to_string(height));
        return std::vector<InitialChoices>{
            {"species", "pole_species", {"SP", "WC", "DF", "LP"}},
            {"preservative", "preservative_codes", {"C", "P", "CCA", "Historical/Unknown"}},
            {"class",
             "pole_classes",
             {"8", "7", "6", "5", "4", "3", "2", "1", "0", "00", "000", "H1", "H2", "H3", "H4", "H5"}},
            {"height", "pole_heights", heights},
            {"construction", "construction_codes", {"A1", "C5"}},
        };
    }();
    return choices;
}

// The sets go in first, because each value finds its set_id by looking up the category and version
// just inserted. The code doubles as its label.
void seedInitialChoices(sqlite3* connection) {
    for (const auto& choice : initialChoices())
        execWithText(connection,
                     "INSERT OR IGNORE INTO reference_sets(category,version,provenance,verification) "
                     "VALUES(?,'initial-1','Customer supplied initial choices; not a dimensional standards "
                     "certification','Provisional')",
                     choice.category);
    for (const auto& choice : initialChoices())
        for (const auto& code : choice.codes)
            execSqlWithText(connection,
                            "INSERT OR IGNORE INTO reference_values(set_id,code,label) SELECT id,?,? FROM "
                            "reference_sets WHERE category=? AND version='initial-1'",
                            {code, code, choice.category});
}

// Adds the second construction set, then replaces old spellings in the code tables and in the
// inspections that use them. Each rename inserts the new row and then deletes the old one; the
// order matters, as the insert finds its targets through the old row. OR IGNORE covers a target
// that already has the new spelling, where a plain UPDATE could collide.
void addCustomerConstructionAndRenames(sqlite3* connection) {
    execSql(connection,
            "INSERT OR IGNORE INTO reference_sets(category,version,provenance,verification) "
            "VALUES('construction','customer-2','Customer requested A1-A9, B1-B9, C1-C9; meanings not standards "
            "verified','Provisional')");
    for (const char family : {'A', 'B', 'C'})
        for (char digit = '1'; digit <= '9'; ++digit) {
            // The braces make a string of the two characters, such as A1; the loops give A1 to C9,
            // 27 codes.
            const std::string code{family, digit};
            execSqlWithText(connection,
                            "INSERT OR IGNORE INTO construction_codes(set_id,code,label) SELECT id,?,? FROM "
                            "reference_sets WHERE category='construction' AND version='customer-2'",
                            {code, code});
        }
    execSql(connection,
            "INSERT OR IGNORE INTO preservative_codes(set_id,code,label) "
            "SELECT set_id,'X','Historical/Unknown' FROM preservative_codes WHERE code='Historical/Unknown'");
    execSql(connection, "DELETE FROM preservative_codes WHERE code='Historical/Unknown'");
    execSql(connection,
            "INSERT OR IGNORE INTO reference_values(set_id,code,label) "
            "SELECT v.set_id,'X','Historical/Unknown' FROM reference_values v JOIN reference_sets r ON r.id=v.set_id "
            "WHERE r.category='preservative' AND v.code='Historical/Unknown'");
    // Limited to the preservative sets, so the same code in another category would stay.
    execSql(connection,
            "DELETE FROM reference_values WHERE code='Historical/Unknown' AND set_id IN "
            "(SELECT id FROM reference_sets WHERE category='preservative')");
    // Stored inspections follow the renamed code, or they would hold a value that the preservative
    // tables no longer offer.
    execSql(connection,
            "UPDATE inspection_fields SET value='X' WHERE name='preservative' AND value='Historical/Unknown'");
    // The new name is bound first, for the selected value, and the old one second, for the WHERE.
    // An inspection listing Full Excavate thus gains Excavate before the DELETE below removes the
    // old entry.
    for (const auto& [from, to] : {std::pair{"Sound and Bore", "Sound & Bore"}, std::pair{"Full Excavate", "Excavate"}})
        execSqlWithText(connection,
                        "INSERT OR IGNORE INTO inspection_methods(inspection_id,method) "
                        "SELECT inspection_id,? FROM inspection_methods WHERE method=?",
                        {to, from});
    execSql(connection, "DELETE FROM inspection_methods WHERE method IN('Sound and Bore','Full Excavate')");
}

// Step 1: the base tables of every layout before the wide one.
void createBaseTables(sqlite3* connection, std::uint32_t version) {
    // The tables made only below version 11 are the four that cleanUpNarrowLayout drops at its
    // end. Without those checks a file from 11 to 15 would get them back and keep them, as the
    // cleanup does not run for it.
    execSql(connection, schema::firstInspections);
    execSql(connection, schema::gpsReadings);
    if (version < 11) execSql(connection, schema::media);
    execSql(connection, schema::referenceSets);
    if (version < 11) execSql(connection, schema::referenceValues);
    execSql(connection, schema::poleIndex);
    execSql(connection, schema::inspectionFields);
    execSql(connection, schema::inspectionConstruction);
    execSql(connection, schema::inspectionMethods);
    // Needs reference_sets and reference_values to exist, and has to come before the loop below,
    // which copies the seeded values into the code tables.
    if (version < 2) seedInitialChoices(connection);
    if (version < 11) execSql(connection, schema::utilitySettings);
    execSql(connection, schema::cadastralFeatures);
    execSql(connection, schema::cadastralVertices);
    execSql(connection, schema::poleDimensions);
    if (version < 11) execSql(connection, schema::poleMeasurements);
    for (const auto& choice : initialChoices()) {
        execSql(connection, std::string("CREATE TABLE IF NOT EXISTS ") + choice.table + schema::codeTableLayout);
        // Below version 5 the codes are still in reference_values only. Sorting by set and rowid
        // inserts them in the order in which they were first stored.
        if (version < 5)
            execWithText(connection,
                         std::string("INSERT OR IGNORE INTO ") + choice.table +
                             "(set_id,code,label) SELECT v.set_id,v.code,v.label FROM reference_values v "
                             "JOIN reference_sets r ON r.id=v.set_id WHERE r.category=? ORDER BY v.set_id,v.rowid",
                         choice.category);
    }
    // Has to follow the loop, because it writes to construction_codes and preservative_codes. On a
    // new file it also turns the freshly seeded Historical/Unknown code into X.
    if (version < 6) addCustomerConstructionAndRenames(connection);
    execSql(connection, schema::circumferenceReferences);
}

// Deletes fields that have no place in the wide row. cleanUpNarrowLayout calls it after copying
// construction_extra to its new name, because that field is among those removed here.
void removeObsoleteFields(sqlite3* connection) {
    // The three header fields go only from completed inspections; others keep theirs.
    execSql(connection,
            "DELETE FROM inspection_fields WHERE name IN "
            "('reading2','reading3','construction_extra','warning_ack','gps_warning_ack','internal') "
            "OR (name IN ('header_township','header_range','header_section') "
            "AND inspection_id IN(SELECT id FROM inspections WHERE status='Completed'))");
    // A flag survives only as a '1' without a filled count beside it. With boron '1' and
    // boron_count '3' the flag goes, as the count already tells it; with an empty or absent count
    // it stays.
    for (const auto& [flag, count] : {std::pair{"boron", "boron_count"}, std::pair{"tamblex", "tamblex_count"}})
        execSqlWithText(connection,
                        "DELETE FROM inspection_fields WHERE name=?1 AND (value<>'1' OR EXISTS("
                        "SELECT 1 FROM inspection_fields c WHERE c.inspection_id=inspection_fields.inspection_id "
                        "AND c.name=?2 AND c.value<>''))",
                        {flag, count});
    // Names are collected first and deleted afterwards, and the inner block ends the SELECT before
    // then, so no open read runs over the table while its rows are removed.
    std::vector<std::string> unknown;
    {
        Statement names(connection, "SELECT DISTINCT name FROM inspection_fields");
        while (names.stepRow())
            if (auto name = names.columnText(0); !isKnownFieldName(name)) unknown.push_back(std::move(name));
    }
    for (auto& name : unknown) execWithText(connection, "DELETE FROM inspection_fields WHERE name=?", std::move(name));
}

// Step 2: columns and side tables of the narrow layout.
void addNarrowColumns(sqlite3* connection, std::uint32_t version) {
    // The column is looked up as well as the version, since ADD COLUMN fails on a name that is
    // already there. The empty default passes the CHECK, so existing rows stay valid.
    if (version < 8 && !columnNames(connection, "inspections").contains("job_number"))
        execSql(connection,
                "ALTER TABLE inspections ADD COLUMN job_number TEXT NOT NULL DEFAULT '' "
                "CHECK(length(job_number)<=16 AND job_number NOT GLOB '*[^A-Za-z0-9-]*')");
    // Made whatever the version, because flattenRecords later reads the table and drops it without
    // IF EXISTS.
    execSql(connection, schema::inspectionPhotos);
}

// The cleanup of version 11: fewer columns, the side tables folded in.
void cleanUpNarrowLayout(sqlite3* connection) {
    // Read once, before the rename; the names tested further down are not the renamed one, so the
    // set still holds for them.
    auto columns = columnNames(connection, "inspections");
    if (!columns.contains("created_local")) {
        // The rename comes first and the values are then shifted in place. With an offset of -480
        // the modifier is '-480 minutes', so 12:00 becomes 04:00. A table that already has
        // created_local skips both statements, or its times would be shifted twice.
        execSql(connection, "ALTER TABLE inspections RENAME COLUMN created_utc TO created_local");
        execSql(connection,
                "UPDATE inspections SET created_local=strftime('%Y-%m-%dT%H:%M:%f',created_local,"
                "printf('%+d minutes',utc_offset_minutes))");
    }
    // Has to come after the shift above, which reads utc_offset_minutes.
    for (const char* name : {"timezone_id", "utc_offset_minutes"})
        if (columns.contains(name)) execSql(connection, std::string("ALTER TABLE inspections DROP COLUMN ") + name);
    const auto gpsColumns = columnNames(connection, "gps_readings");
    for (const char* name : {"accuracy_meters", "captured_utc", "validation", "gdop"})
        if (gpsColumns.contains(name)) execSql(connection, std::string("ALTER TABLE gps_readings DROP COLUMN ") + name);

    // Media paths become fields: a drawing goes to drawing_path, slot 2 to photo2. A field that
    // already exists keeps its value.
    execSql(connection,
            "INSERT OR IGNORE INTO inspection_fields(inspection_id,name,value) SELECT inspection_id,"
            "CASE WHEN kind='Drawing' THEN 'drawing_path' ELSE 'photo'||slot END,relative_path "
            "FROM media WHERE relative_path<>''");
    // The extra construction text goes to construction_manual if the inspection's mode is manual,
    // otherwise to construction_order. A value already stored under the target name wins. The
    // source row stays until removeObsoleteFields runs.
    execSql(connection,
            "INSERT INTO inspection_fields(inspection_id,name,value) SELECT e.inspection_id,"
            "CASE WHEN EXISTS(SELECT 1 FROM inspection_fields m WHERE m.inspection_id=e.inspection_id "
            "AND m.name='construction_mode' AND m.value='manual') THEN 'construction_manual' "
            "ELSE 'construction_order' END,e.value FROM inspection_fields e "
            "WHERE e.name='construction_extra' AND e.value<>'' ON CONFLICT(inspection_id,name) DO NOTHING");
    // Whole hundredths become decimal text without trailing zeros: 1250 gives 12.5 and 1200 gives
    // 12. The column name is pasted in and the field name bound. NULL measurements make no field,
    // and an existing field is left alone.
    for (const auto& [field, column] : {std::pair{"original", "original_hundredths"},
                                        std::pair{"effective", "effective_hundredths"},
                                        std::pair{"decay_this", "decay_this_hundredths"},
                                        std::pair{"decay_last", "decay_last_hundredths"},
                                        std::pair{"reading1", "reading1_hundredths"},
                                        std::pair{"clearance", "clearance_hundredths"}})
        execWithText(connection,
                     fmt::format("INSERT OR IGNORE INTO inspection_fields(inspection_id,name,value) "
                                 "SELECT inspection_id,?,printf('%g',{0}/100.0) FROM pole_measurements "
                                 "WHERE {0} IS NOT NULL",
                                 column),
                     field);
    removeObsoleteFields(connection);
    // Last, because the inserts above still read media and pole_measurements.
    for (const char* table : {"reference_values", "utility_settings", "pole_measurements", "media"})
        execSql(connection, std::string("DROP TABLE IF EXISTS ") + table);
}

// visitSchemaLayouts calls the two halves on their own, to show the layout between them.
void migrateNarrowColumns(sqlite3* connection, std::uint32_t version) {
    addNarrowColumns(connection, version);
    if (version < 11) cleanUpNarrowLayout(connection);
}

// Step 3: tables every open re-creates when missing.
void createTimesheetAndInvoiceTables(sqlite3* connection, std::uint32_t version) {
    for (const char* sql : schema::timesheetAndInvoiceTables) execSql(connection, sql);
    // Version 13 is the layout with invoice_design_versions, as visitSchemaLayouts builds it;
    // other versions have no such designs to fold in.
    if (version == 13) consolidateInvoiceDesigns(connection);
}

// Both members are pasted into ALTER TABLE, so the type may carry a constraint too.
struct Column {
    std::string name;
    std::string type;
};

// The same names serve gps_readings and inspections, which lets flattenRecords copy each column
// with one name on both sides.
const std::vector<Column>& gpsColumns() {
    static const std::vector<Column> columns = {
        {"latitude", "REAL"},          {"longitude", "REAL"},        {"GPSDateTimeUTC", "TEXT"},
        {"GPSHorizontalAccuracy", "REAL"}, {"GPSFixQuality", "INTEGER"}, {"GPSSatellitesUsed", "INTEGER"},
        {"GPSHDOP", "REAL"},           {"GPSPositionSource", "INTEGER"}, {"GPSAccuracyMethod", "INTEGER"},
    };
    return columns;
}

// Step 4: the GPS detail columns of gps_readings.
void addGpsDetailColumns(sqlite3* connection) {
    // Has to run before flattenRecords, which selects each GPS column from gps_readings by name.
    // Latitude and longitude are passed over and so have to be in the table already.
    const auto existing = columnNames(connection, "gps_readings");
    for (const auto& column : gpsColumns())
        if (column.name != "latitude" && column.name != "longitude" && !existing.contains(column.name))
            execSql(connection, "ALTER TABLE gps_readings ADD COLUMN " + column.name + " " + column.type);
}

// The order of this list is the order in which flattenRecords appends the columns, so moving an
// entry changes the layout of newly migrated files.
std::vector<Column> wideColumns() {
    std::vector<Column> columns;
    // EDM is held back here and added at the very end, where migrateSchema also puts it for a
    // version 16 file. Both routes thus leave it as the last column.
    for (const auto key : inspectionFieldKeys())
        if (key != "EDM") columns.push_back({std::string(key), "TEXT"});
    columns.push_back({"construction_codes", "TEXT"});
    columns.push_back({"inspection_methods", "TEXT"});
    for (const auto& column : gpsColumns()) columns.push_back(column);
    columns.push_back({"drawing_data", "BLOB"});
    for (int slot = 1; slot <= 3; ++slot) {
        columns.push_back({fmt::format("image_{}_mime", slot), "TEXT"});
        columns.push_back({fmt::format("image_{}_data", slot), "BLOB"});
    }
    const std::pair<const char*, const char*> kinds[] = {
        {"int", "INTEGER"}, {"float", "REAL"}, {"text", "TEXT"}, {"bool", "INTEGER"}};
    for (const auto& [kind, type] : kinds)
        for (int slot = 1; slot <= 5; ++slot) {
            auto name = fmt::format("ext_{}_{}", kind, slot);
            // The CHECK names its own column, as in ext_bool_1 INTEGER CHECK(ext_bool_1 IN (0,1)),
            // so it has to be built before the name is moved. NULL passes such a check, so
            // existing rows need no value.
            auto columnType = std::string(kind) == "bool" ? fmt::format("INTEGER CHECK({} IN (0,1))", name) : type;
            columns.push_back({std::move(name), std::move(columnType)});
        }
    columns.push_back({"EDM", schema::edmColumnType});
    return columns;
}

// Step 5: one wide row per record; the side tables are folded in and dropped.
void flattenRecords(sqlite3* connection) {
    // Columns that inspections already has are skipped, as adding one again would fail.
    const auto existing = columnNames(connection, "inspections");
    for (const auto& column : wideColumns())
        if (!existing.contains(column.name))
            execSql(connection, "ALTER TABLE inspections ADD COLUMN " + column.name + " " + column.type);
    // The key is pasted in as the column and bound as the field name. An inspection without that
    // field gets NULL, whatever the column held before, because the UPDATE covers all rows.
    for (const auto key : inspectionFieldKeys())
        execWithText(connection,
                     fmt::format("UPDATE inspections SET {}=(SELECT value FROM inspection_fields "
                                 "WHERE inspection_id=inspections.id AND name=?)",
                                 key),
                     std::string(key));
    // Several rows become one text: codes A1 and C5 are stored as one string with a comma and a
    // blank between them. An inspection without rows gets NULL rather than an empty string.
    execSql(connection,
            "UPDATE inspections SET construction_codes=(SELECT group_concat(code, ', ') FROM inspection_construction "
            "WHERE inspection_id=inspections.id),inspection_methods=(SELECT group_concat(method, ', ') FROM "
            "inspection_methods WHERE inspection_id=inspections.id)");
    // Inside the subquery the bare name means the column of gps_readings, as the inner table is
    // searched first. If that column were absent, the name would fall back to inspections and copy
    // the value onto itself.
    for (const auto& column : gpsColumns())
        execSql(connection, fmt::format("UPDATE inspections SET {0}=(SELECT {0} FROM gps_readings "
                                        "WHERE inspection_id=inspections.id)",
                                        column.name));
    // Slot n fills image_n_mime and image_n_data; an empty slot leaves both NULL.
    for (int slot = 1; slot <= 3; ++slot)
        execSql(connection,
                fmt::format("UPDATE inspections SET "
                            "image_{0}_mime=(SELECT mime FROM inspection_photos p WHERE p.inspection_id=inspections.id "
                            "AND p.slot={0}),"
                            "image_{0}_data=(SELECT data FROM inspection_photos p WHERE p.inspection_id=inspections.id "
                            "AND p.slot={0})",
                            slot));
    // Has to follow all the copies above. There is no IF EXISTS, as createBaseTables and
    // addNarrowColumns have run for each version that gets here.
    for (const char* table :
         {"inspection_fields", "inspection_methods", "inspection_construction", "gps_readings", "inspection_photos"})
        execSql(connection, std::string("DROP TABLE ") + table);
}

// Copies the open database into a file of its own in the same folder and leaves it there. Only a
// failure to open that file is reported with the given text; errors from copying or flushing pass
// through as they are.
void makeSnapshot(sqlite3* connection, const std::filesystem::path& databaseFile, const char* suffix,
                  const char* failure) {
    const auto folder = databaseFile.parent_path();
    // For a database jobs.sqlite3 and the suffix .pre-cleanup.sqlite3, the name handed on is
    // jobs.pre-cleanup.sqlite3.
    const auto path = temporaryPathNextTo(folder / (databaseFile.stem().string() + suffix));
    ConnectionHandle snapshot;
    try {
        snapshot = openConnection(path, DatabaseFile::Scratch);
    } catch (const std::runtime_error&) {
        throw std::runtime_error(failure);
    }
    copyDatabase(snapshot.get(), connection);
    // The connection is let go before the flush, so that SQLite has finished with the file by
    // then.
    snapshot.reset();
    flushFile(path);
}

}  // namespace

void preserveMigrationSnapshots(sqlite3* connection, std::uint32_t version, const std::filesystem::path& databaseFile) {
    // These are the existing files that cleanUpNarrowLayout will change. The range test also keeps
    // the count away from version 0, where the inspections table may not exist yet. A database
    // without inspections gets no copy.
    if (version >= 1 && version <= 10) {
        Statement count(connection, "SELECT count(*) FROM inspections");
        if (count.stepRow() && count.columnInt64(0) > 0)
            makeSnapshot(connection, databaseFile, ".pre-cleanup.sqlite3",
                         "Cannot preserve pre-cleanup database snapshot.");
    }
    // Taken whatever the tables hold, ahead of the consolidation that
    // createTimesheetAndInvoiceTables runs for this version.
    if (version == 13)
        makeSnapshot(connection, databaseFile, ".pre-invoice-consolidation.sqlite3",
                     "Cannot preserve invoice migration snapshot.");
}

// Calls visit with a live connection and the versions that share its layout. The same database is
// altered further after most calls, so the visitor has to take what it needs before it returns.
// The versions do not arrive in rising order.
void visitSchemaLayouts(const std::function<void(sqlite3*, std::initializer_list<std::uint32_t>)>& visit) {
    const auto owner = openConnection(":memory:", DatabaseFile::Scratch);
    sqlite3* raw = owner.get();
    // The earlier layouts as the steps of migrateSchema pass through them.
    createBaseTables(raw, 0);
    addNarrowColumns(raw, 0);
    visit(raw, {10});
    cleanUpNarrowLayout(raw);
    visit(raw, {11});
    // Version 0 is passed so that the consolidation meant for 13 is not run.
    createTimesheetAndInvoiceTables(raw, 0);
    visit(raw, {12, 14});
    // Version 13 differs from its neighbours by this one table, so it is added for a single visit
    // and dropped again before the layout of 15 is built.
    execSql(raw, schema::invoiceDesignVersions);
    visit(raw, {13});
    execSql(raw, "DROP TABLE invoice_design_versions");
    addGpsDetailColumns(raw);
    visit(raw, {15});
    // The current layout is a new file's; that of 16 lacks only EDM.
    const auto newFile = openConnection(":memory:", DatabaseFile::Scratch);
    migrateSchema(newFile.get(), 0);
    visit(newFile.get(), {17});
    // wideColumns puts EDM last, so taking it away leaves the other columns in their order.
    execSql(newFile.get(), "ALTER TABLE inspections DROP COLUMN EDM");
    visit(newFile.get(), {16});
}

// The steps build on each other and have to keep this order. A version 14 file, for example,
// passes through the base tables, the narrow columns without the cleanup, the timesheet tables,
// the GPS columns and the flattening, and then gets the new number.
void migrateSchema(sqlite3* connection, std::uint32_t version) {
    // From 16 on the records are wide and the side tables gone; running these steps again would
    // bring back empty ones that nothing drops.
    if (version < 16) {
        createBaseTables(connection, version);
        migrateNarrowColumns(connection, version);
    }
    createTimesheetAndInvoiceTables(connection, version);
    if (version <= 14) addGpsDetailColumns(connection);
    if (version <= 15) flattenRecords(connection);
    // Exactly 16, because older files have just received EDM from flattenRecords and a second ADD
    // COLUMN would fail.
    if (version == 16) execSql(connection, std::string("ALTER TABLE inspections ADD COLUMN EDM ") + schema::edmColumnType);
    // A file already at this version is left unwritten, so its open commits
    // nothing and waits for no flush.
    if (version != currentSchemaVersion)
        execSql(connection, fmt::format("PRAGMA user_version={}", currentSchemaVersion));
}

}  // namespace pole
