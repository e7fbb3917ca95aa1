#include "Records/Database.h"
#include "LegacyFixtures.h"
#include "RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <stdexcept>

namespace {

using norv::test::sqlite;
using norv::test::TempDir;
using norv::test::zone;

// Builds a database of an earlier schema with the fixture script.
std::filesystem::path legacyFile(const TempDir& dir, int version, const std::string& options = {}) {
    const auto path = dir / "inspections.sqlite3";
    norv::test::writeLegacyFile(path, version, options);
    return path;
}

int countFiles(const TempDir& dir, const std::string& prefix) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        count += entry.path().filename().string().starts_with(prefix);
    return count;
}

const char* recordQuery =
    "SELECT pole_number, status, created_local, species, preservative, quote(boron), quote(boron_count),"
    " construction_codes, quote(inspection_methods), original, quote(photo1), quote(reading1), quote(drawing_path),"
    " quote(latitude), quote(image_2_mime), length(image_2_data), quote(header_township), quote(construction_manual),"
    " quote(EDM) FROM inspections ORDER BY id";

// The three fixture records as every narrow version ends up holding them.
std::string expectedNarrowRecords(int version) {
    const bool old = version <= 10;
    const bool renamed = version < 6;
    return fmt::format(
        "P1|Draft|{}|SP|{}|NULL|'3'|A1, B2|'{}'|12.5|'media/a.jpg'|{}|{}|NULL|NULL||NULL|NULL|NULL\n"
        "P2|Draft|{}|DF||'1'|NULL||'Sound & Bore'|40|NULL|{}|NULL|45.5|'image/jpeg'|15|NULL|NULL|NULL\n"
        "P3|Completed|{}|||NULL|NULL|C5|NULL||NULL|NULL|NULL|NULL|NULL||NULL|{}|NULL\n",
        old ? "2024-03-01T00:30:00.000" : "2024-03-01T05:30:00.000", renamed ? "X" : "CCA",
        renamed ? "Sound & Bore" : "Excavate", old ? "'0.05'" : "NULL", old ? "'media/d1.png'" : "NULL",
        old ? "2024-03-02T06:00:00.000" : "2024-03-02T12:00:00.000", old ? "'12'" : "NULL",
        old ? "2024-03-03T13:15:00.000" : "2024-03-03T18:15:00.000", old ? "'X9'" : "NULL");
}

TEST(LegacySchema, EveryEarlierVersionOpensAtTheCurrentSchemaWithItsRecords) {
    for (const int version : {1, 5, 7, 9, 10, 12, 13, 15, 16}) {
        SCOPED_TRACE(version);
        TempDir dir;
        const auto path = legacyFile(dir, version);
        {
            pole::Database database(path, "Pat", zone, true);
        }
        EXPECT_EQ(sqlite(path, "PRAGMA user_version; PRAGMA integrity_check; PRAGMA foreign_key_check;"
                               "SELECT count(*) FROM pragma_table_info('inspections')"),
                  "17\nok\n97\n");
        EXPECT_EQ(sqlite(path, "SELECT group_concat(name) FROM sqlite_schema WHERE name IN ('inspection_fields',"
                               "'gps_readings','pole_measurements','reference_values','media','utility_settings',"
                               "'inspection_photos','inspection_methods','inspection_construction',"
                               "'invoice_design_versions')"),
                  "\n");
        if (version == 16)
            EXPECT_EQ(sqlite(path, recordQuery),
                      "P1|Draft|2024-03-01T00:30:00.000|SP||NULL|NULL|A1,B2|NULL||'media/a.jpg'|NULL|NULL|NULL|"
                      "'image/jpeg'|15|NULL|NULL|NULL\n");
        else
            EXPECT_EQ(sqlite(path, recordQuery), expectedNarrowRecords(version));
        EXPECT_EQ(countFiles(dir, "inspections.pre-cleanup-{"), version <= 10 ? 1 : 0);
        EXPECT_EQ(countFiles(dir, "inspections.pre-invoice-consolidation-{"), version == 13 ? 1 : 0);
    }
}

TEST(LegacySchema, ReferenceChoicesOfEarlyVersionsAreRenamedAndCopied) {
    TempDir dir;
    const auto path = legacyFile(dir, 1);
    pole::Database(path, "Pat", zone, false);
    EXPECT_EQ(sqlite(path, "SELECT group_concat(code) FROM (SELECT code FROM preservative_codes ORDER BY rowid);"
                           "SELECT count(*) FROM construction_codes; SELECT count(*) FROM pole_heights"),
              "C,P,CCA,X\n29\n25\n");  // the order the choices were given in
}

TEST(LegacySchema, SnapshotsOnlyForFilesWithRecordsWhenAsked) {
    struct Case {
        const char* options;
        bool asked;
    };
    for (const auto& [options, asked] : {Case{"--empty", true}, Case{"", false}}) {
        SCOPED_TRACE(options);
        TempDir dir;
        const auto path = legacyFile(dir, 9, options);
        pole::Database(path, "Pat", zone, asked);
        EXPECT_EQ(countFiles(dir, "inspections.pre-cleanup-{"), 0);
        EXPECT_EQ(sqlite(path, "PRAGMA user_version"), "17\n");
    }
}

const std::string usedImage = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST(LegacySchema, Version13DesignsGetUniqueLabelsAndTheBuiltInDesignGoes) {
    TempDir dir;
    const auto path = legacyFile(dir, 13);
    pole::Database(path, "Pat", zone, true);
    EXPECT_EQ(sqlite(path, "SELECT design_id, name_key, label, published, background_hash FROM invoice_designs "
                           "ORDER BY design_id"),
              "a-1|standard|Standard|1|\nb-2|standard (2)|standard (2)|1|\n"
              "c-3|standard (3)|STANDARD (3)|1|" + usedImage + "\n");
    EXPECT_NE(sqlite(path, "SELECT payload FROM invoice_designs WHERE design_id='b-2'").find(R"x(label="standard (2)")x"),
              std::string::npos);
    EXPECT_EQ(sqlite(path, "SELECT group_concat(hash) FROM invoice_design_assets"), usedImage + "\n");

    std::filesystem::path snapshot;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with("inspections.pre-invoice-consolidation-{"))
            snapshot = entry.path();
    ASSERT_FALSE(snapshot.empty());
    EXPECT_EQ(sqlite(snapshot, "PRAGMA user_version; SELECT count(*) FROM invoice_design_versions"), "13\n5\n");
}

// An insert of one design revision, its XML made by the fixture script.
std::string designRow(const std::string& id, const std::string& label) {
    return fmt::format("INSERT INTO invoice_design_versions VALUES('{}',1,'{}');", id,
                       norv::test::runLegacyFixtures({"--design", id, label}));
}

TEST(LegacySchema, ALongCollidingLabelIsCutToWholeCharacters) {
    TempDir dir;
    const auto path = legacyFile(dir, 13, "--empty");
    std::string label = "a";
    for (int i = 0; i < 34; ++i) label += "\xC3\xA9";  // é
    label += "b";
    ASSERT_EQ(label.size(), 70u);
    sqlite(path, "DELETE FROM invoice_design_versions;" + designRow("x-1", label) + designRow("x-2", label));
    pole::Database(path, "Pat", zone, false);
    std::string expected = "a";
    for (int i = 0; i < 29; ++i) expected += "\xC3\xA9";
    EXPECT_EQ(sqlite(path, "SELECT label, published FROM invoice_designs WHERE design_id='x-2'"),
              expected + " (2)|1\n");
}

// A migration that fails after most of its steps ran leaves the file as it was.
TEST(LegacySchema, AFailedVersion13MigrationLeavesVersionAndRows) {
    struct Case {
        const char* name;
        std::string change;
        std::string message;
    };
    const Case cases[] = {
        {"two rows of one design at its top revision",
         "DROP TABLE invoice_design_versions; CREATE TABLE invoice_design_versions(design_id TEXT, revision INTEGER,"
         " payload TEXT);" +
             designRow("x-1", "One") + designRow("x-1", "Two"),
         "UNIQUE constraint failed: invoice_designs.design_id"},
        {"an unreadable design", "UPDATE invoice_design_versions SET payload='<Other/>' WHERE design_id='b-2'",
         "Unsupported .norvinvoice format or field catalog."},
    };
    for (const auto& [name, change, message] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        const auto path = legacyFile(dir, 13);
        sqlite(path, change);
        const auto before = sqlite(path, ".dump");
        EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { pole::Database(path, "Pat", zone, true); }), message);
        EXPECT_EQ(sqlite(path, "PRAGMA user_version"), "13\n");
        EXPECT_EQ(sqlite(path, ".dump"), before);
    }
}

}  // namespace
