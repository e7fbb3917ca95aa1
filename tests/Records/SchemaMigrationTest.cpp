#include "Records/Database.h"
#include "RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using norv::test::newDatabaseFile;
using norv::test::sqlite;

using norv::test::TempDir;

std::vector<std::filesystem::path> snapshots(const TempDir& dir) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with("inspections.pre-cleanup-{")) found.push_back(entry.path());
    return found;
}

// The narrow first layout with one record, a few fields and a measurement.
const char* versionOneFile =
    "CREATE TABLE inspections(id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL UNIQUE,"
    " created_utc TEXT NOT NULL, timezone_id TEXT NOT NULL, utc_offset_minutes INTEGER NOT NULL,"
    " status TEXT NOT NULL DEFAULT 'Draft', customer TEXT NOT NULL, inspector TEXT NOT NULL DEFAULT '',"
    " weather TEXT NOT NULL DEFAULT '', map_number TEXT NOT NULL DEFAULT '', location TEXT NOT NULL DEFAULT '',"
    " township INTEGER, township_direction TEXT NOT NULL DEFAULT 'N', range_number INTEGER,"
    " range_direction TEXT NOT NULL DEFAULT 'W', section INTEGER, side TEXT NOT NULL DEFAULT '',"
    " pole_number TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE inspection_fields(inspection_id INTEGER NOT NULL REFERENCES inspections(id), name TEXT NOT NULL,"
    " value TEXT NOT NULL, PRIMARY KEY(inspection_id,name));"
    "CREATE TABLE pole_measurements(inspection_id INTEGER PRIMARY KEY REFERENCES inspections(id),"
    " original_hundredths INTEGER, effective_hundredths INTEGER, decay_this_hundredths INTEGER,"
    " decay_last_hundredths INTEGER, reading1_hundredths INTEGER, reading2_hundredths INTEGER,"
    " reading3_hundredths INTEGER, clearance_hundredths INTEGER);"
    "INSERT INTO inspections(uuid,created_utc,timezone_id,utc_offset_minutes,customer,pole_number)"
    " VALUES('{A}','2024-03-01T05:30:00.000','Eastern Standard Time',-300,'Co','P1');"
    "INSERT INTO inspection_fields VALUES(1,'species','SP'),(1,'warning_ack','1'),(1,'colour','red'),"
    " (1,'boron','1'),(1,'preservative','Historical/Unknown');"
    "INSERT INTO pole_measurements(inspection_id,original_hundredths,reading2_hundredths) VALUES(1,1250,300);"
    "PRAGMA user_version=1;";

TEST(SchemaMigration, AVersionOneFileIsSnapshottedAndFlattened) {
    TempDir dir;
    const auto path = dir / "inspections.sqlite3";
    sqlite(path, versionOneFile);
    {
        pole::Database database(path, "Pat", "Eastern Standard Time", true);
    }
    ASSERT_EQ(snapshots(dir).size(), 1u);
    EXPECT_EQ(sqlite(snapshots(dir)[0], "PRAGMA user_version; SELECT count(*) FROM inspection_fields"), "1\n5\n");
    EXPECT_EQ(sqlite(path, "PRAGMA user_version; SELECT count(*) FROM pragma_table_info('inspections')"), "17\n97\n");
    EXPECT_EQ(sqlite(path, "SELECT created_local, species, preservative, original, boron, quote(EDM), job_number "
                           "FROM inspections"),
              "2024-03-01T00:30:00.000|SP|X|12.5|1|NULL|\n");
    EXPECT_EQ(sqlite(path, "SELECT count(*) FROM sqlite_schema WHERE name IN ('inspection_fields','gps_readings',"
                           "'pole_measurements','reference_values','media','utility_settings','inspection_photos')"),
              "0\n");
    EXPECT_EQ(sqlite(path, "PRAGMA integrity_check; PRAGMA foreign_key_check"), "ok\n");
}

TEST(SchemaMigration, NoSnapshotWhenNotAskedOrWithoutRecords) {
    TempDir unasked;
    sqlite(unasked / "inspections.sqlite3", versionOneFile);
    pole::Database(unasked / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    EXPECT_TRUE(snapshots(unasked).empty());

    TempDir empty;
    sqlite(empty / "inspections.sqlite3", std::string(versionOneFile) + "DELETE FROM inspection_fields;"
                                                                         "DELETE FROM pole_measurements;"
                                                                         "DELETE FROM inspections;");
    pole::Database(empty / "inspections.sqlite3", "Pat", "Eastern Standard Time", true);
    EXPECT_TRUE(snapshots(empty).empty());
    EXPECT_EQ(sqlite(empty / "inspections.sqlite3", "PRAGMA user_version"), "17\n");
}

TEST(SchemaMigration, AFailedMigrationLeavesTheFileAsItWas) {
    TempDir dir;
    const auto path = dir / "inspections.sqlite3";
    // A damaged version-1 file: its inspections table lacks created_utc.
    sqlite(path,
           "CREATE TABLE inspections(id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL UNIQUE,"
           " customer TEXT NOT NULL, pole_number TEXT NOT NULL DEFAULT '');"
           "INSERT INTO inspections(uuid,customer) VALUES('{A}','Co'); PRAGMA user_version=1;");
    const auto before = sqlite(path, ".dump");
    try {
        pole::Database database(path, "Pat", "Eastern Standard Time", true);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "no such column: \"created_utc\"");
    }
    EXPECT_EQ(sqlite(path, ".dump"), before);
    EXPECT_EQ(sqlite(path, "PRAGMA user_version"), "1\n");
    EXPECT_EQ(snapshots(dir).size(), 1u);  // a snapshot already written stays
}

TEST(SchemaMigration, AVersion16FileGainsOnlyEdm) {
    TempDir dir;
    const auto path = newDatabaseFile(dir);
    sqlite(path, "INSERT INTO inspections(uuid,created_local,customer) VALUES('{A}','t','Co');"
                 "ALTER TABLE inspections DROP COLUMN EDM; PRAGMA user_version=16");
    {
        pole::Database database(path, "Pat", "Eastern Standard Time", true);
    }
    EXPECT_EQ(sqlite(path, "PRAGMA user_version; SELECT name FROM pragma_table_info('inspections') WHERE cid=96;"
                           "SELECT uuid, quote(EDM) FROM inspections"),
              "17\nEDM\n{A}|NULL\n");
}

}  // namespace
