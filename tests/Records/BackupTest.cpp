#include "BackupTestSupport.h"
#include "FailingSystemCalls.h"
#include "Records/Backup.h"
#include "Records/Database.h"

#include <gtest/gtest.h>

namespace {

using norv::test::refusalOf;
using norv::test::listing;
using norv::test::LiveFolder;
using norv::test::sqlite;
using norv::test::zone;

TEST(Backup, AWrittenBackupIsOneVerifiedFileWithEveryReferencedMediaFile) {
    LiveFolder live;
    const auto target = live.dir / "out.norvbackup";
    {
        pole::Database database(live.database, "Pat", zone, false);
        database.createBackup(target);
    }
    EXPECT_EQ(sqlite(target, "PRAGMA journal_mode; SELECT * FROM norv_backup_metadata; PRAGMA integrity_check;"
                             "PRAGMA user_version; SELECT count(*) FROM inspections"),
              "delete\nDWKS NORV / Ardvane|1|17\nok\n17\n3\n");
    // One row per distinct path; the drawing from its stored bytes.
    EXPECT_EQ(sqlite(target, "SELECT path, hex(data) FROM norv_backup_assets ORDER BY path"),
              live.path("a.jpg") + "|FFD8FF2070686F746F2061\n" + live.path("b.png") + "|89504E472070686F746F2062\n" +
                  live.path("gone.png") + "|0102\n");
    EXPECT_EQ(listing(live.dir.path()), "inspections.sqlite3\nmedia\nout.norvbackup\n");
    EXPECT_FALSE(std::filesystem::exists(target.string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(target.string() + "-shm"));
}

TEST(Backup, AnEmptyDatabaseGivesABackupWithoutAssets) {
    norv::test::TempDir dir;
    const auto path = norv::test::newDatabaseFile(dir);
    pole::Database database(path, "Pat", zone, false);
    database.createBackup(dir / "empty.norvbackup");
    EXPECT_EQ(sqlite(dir / "empty.norvbackup", "SELECT count(*) FROM norv_backup_assets; PRAGMA integrity_check"),
              "0\nok\n");
}

// Every failure leaves an existing target as it was and no temporary file.
TEST(Backup, AFailedBackupLeavesTheTargetAndNoTemporaryFile) {
    struct Case {
        const char* name;
        std::string change;  // SQL on the live database, with {media} for the media folder
        const char* target;
        std::string message;
    };
    const std::string missing = "A referenced image/drawing file is missing or unreadable.";
    const Case cases[] = {
        {"the live database by another path text", "", "./inspections.sqlite3",
         "Choose a backup filename different from the live database."},
        {"a missing photo file", "UPDATE inspections SET photo3='{media}/none.jpg' WHERE id=3", "old.norvbackup",
         missing},
        {"a drawing without bytes whose file is missing", "UPDATE inspections SET drawing_data=NULL WHERE id=1",
         "old.norvbackup", missing},
        {"a path outside the media folder", "UPDATE inspections SET photo1='{media}/../secret.txt' WHERE id=3",
         "old.norvbackup", missing},
        {"a zero-byte photo file", "UPDATE inspections SET photo1='{media}/empty.jpg' WHERE id=3", "old.norvbackup",
         "Backup is missing a referenced image/drawing."},
    };
    for (const auto& [name, change, target, message] : cases) {
        SCOPED_TRACE(name);
        LiveFolder live;
        norv::test::writeFile(live.dir / "secret.txt", "not for backups");
        norv::test::writeFile(live.media / "empty.jpg", "");
        norv::test::writeFile(live.dir / "old.norvbackup", "old");
        if (!change.empty()) sqlite(live.database, fmt::format(fmt::runtime(change), fmt::arg("media", live.media.string())));
        pole::Database database(live.database, "Pat", zone, false);
        const auto before = listing(live.dir.path());
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { database.createBackup(live.dir / target); }), message);
        EXPECT_EQ(norv::test::readFile(live.dir / "old.norvbackup"), "old");
        EXPECT_EQ(listing(live.dir.path()), before);
    }
}

// Temporaries that an interrupted backup to the same target left go first.
TEST(Backup, RemovesWhatAnInterruptedBackupToItsTargetLeft) {
    LiveFolder live;
    const std::string guid = "{00000001-0000-4000-8000-00000000000A}";
    for (const auto& name : {"out-" + guid + ".norvbackup", "out-" + guid + ".norvbackup-journal",
                             "other-" + guid + ".norvbackup", "out-" + guid + ".txt", std::string("out-later.norvbackup")})
        norv::test::writeFile(live.dir / name, "left");
    pole::Database(live.database, "Pat", zone, false).createBackup(live.dir / "out.norvbackup");
    EXPECT_EQ(listing(live.dir.path()), "inspections.sqlite3\nmedia\nother-" + guid +
                                            ".norvbackup\nout-later.norvbackup\nout-" + guid +
                                            ".txt\nout.norvbackup\n");
}

// A folder that takes no new file (read-only, or not the user's): the
// backup's own file cannot be made there.
TEST(Backup, AFolderThatRefusesTheBackupFileGivesThePlainMessage) {
    LiveFolder live;
    norv::test::writeFile(live.dir / "out.norvbackup", "old");
    pole::Database database(live.database, "Pat", zone, false);
    const auto before = listing(live.dir.path());
    for (const int error : {EACCES, EROFS}) {
        const auto refusing = norv::test::FailingSystemCalls::refusingOpens((live.dir / "out-").string(), error);
        ASSERT_TRUE(refusing.active());
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { database.createBackup(live.dir / "out.norvbackup"); }),
                  "Cannot save output. Close any viewer using the file and check folder permissions.");
    }
    EXPECT_EQ(norv::test::readFile(live.dir / "out.norvbackup"), "old");
    EXPECT_EQ(listing(live.dir.path()), before);
    database.createBackup(live.dir / "out.norvbackup");  // the folder takes files again
    EXPECT_NE(norv::test::readFile(live.dir / "out.norvbackup"), "old");
}

TEST(Backup, AZeroLengthDrawingGivesNoAssetAndStillVerifies) {
    LiveFolder live;
    sqlite(live.database, "UPDATE inspections SET drawing_data=x'' WHERE id=1");
    pole::Database database(live.database, "Pat", zone, false);
    database.createBackup(live.dir / "b.norvbackup");
    EXPECT_EQ(sqlite(live.dir / "b.norvbackup", "SELECT count(*) FROM norv_backup_assets"), "2\n");
}

// A path named by several references gets the bytes of the first reference
// that is stored. Drawings come first, then photo1, photo2, photo3, each in
// id order; a reference with no bytes is dropped without hiding later ones,
// and every reference to a file still needs that file.
TEST(Backup, APathNamedMoreThanOnceTakesTheFirstStoredBytes) {
    struct Case {
        const char* name;
        const char* change;  // SQL on the live database, {media} for the media folder
        const char* expected;  // the assets, or the error
    };
    const std::string missing = "A referenced image/drawing file is missing or unreadable.";
    const Case cases[] = {
        {"an empty drawing does not hide a photo file of its path",
         "UPDATE inspections SET drawing_path='{media}/a.jpg',drawing_data=x'' WHERE id=3",
         "a.jpg|FFD8FF2070686F746F2061\nb.png|89504E472070686F746F2062\ngone.png|0102\n"},
        {"a drawing file of no bytes does not hide later drawing bytes",
         "UPDATE inspections SET drawing_path='{media}/empty.jpg' WHERE id=2;"
         "UPDATE inspections SET drawing_path='{media}/empty.jpg',drawing_data=x'0C0D' WHERE id=3",
         "a.jpg|FFD8FF2070686F746F2061\nb.png|89504E472070686F746F2062\nempty.jpg|0C0D\ngone.png|0102\n"},
        {"stored drawing bytes win over a later file of the same path",
         "UPDATE inspections SET drawing_path='{media}/a.jpg',drawing_data=x'0E0F' WHERE id=3",
         "a.jpg|0E0F\nb.png|89504E472070686F746F2062\ngone.png|0102\n"},
        {"a missing photo file fails although drawing bytes stored its path",
         "UPDATE inspections SET photo3='{media}/gone.png' WHERE id=3", "missing"},
        {"a missing photo file fails after an empty drawing of its path",
         "UPDATE inspections SET drawing_path='{media}/none.jpg',drawing_data=x'',photo3='{media}/none.jpg' "
         "WHERE id=3",
         "missing"},
        {"a file of no bytes named twice gives no asset",
         "UPDATE inspections SET photo1='{media}/empty.jpg',photo2='{media}/empty.jpg' WHERE id=3",
         "Backup is missing a referenced image/drawing."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveFolder live;
        norv::test::writeFile(live.media / "empty.jpg", "");
        sqlite(live.database, fmt::format(fmt::runtime(c.change), fmt::arg("media", live.media.string())));
        pole::Database database(live.database, "Pat", zone, false);
        const auto target = live.dir / "b.norvbackup";
        const auto before = listing(live.dir.path());
        const auto error = refusalOf<std::runtime_error>([&] { database.createBackup(target); });
        if (error != "(no error)") {
            EXPECT_EQ(error, std::string(c.expected) == "missing" ? missing : c.expected);
            EXPECT_EQ(listing(live.dir.path()), before);
            continue;
        }
        EXPECT_EQ(sqlite(target, "SELECT substr(path," + std::to_string(live.media.string().size() + 2) +
                                     ")||'|'||hex(data) FROM norv_backup_assets ORDER BY path"),
                  c.expected);
    }
}

// Each case changes a sound backup with the sqlite3 tool before verifying it.
TEST(BackupVerification, RefusesUnsoundFilesWithTheFirstFault) {
    struct Case {
        const char* name;
        const char* change;
        std::string message;
    };
    const std::string unsupported = "This is not a supported DWKS NORV backup.";
    const Case cases[] = {
        {"schema 9", "UPDATE norv_backup_metadata SET schema_version=9", unsupported},
        {"schema 18", "UPDATE norv_backup_metadata SET schema_version=18; PRAGMA user_version=18", unsupported},
        {"format 2", "UPDATE norv_backup_metadata SET format=2", unsupported},
        {"application in other case", "UPDATE norv_backup_metadata SET application='DWKS NORV / ARDVANE'",
         unsupported},
        {"no metadata row", "DELETE FROM norv_backup_metadata", unsupported},
        {"two metadata rows", "INSERT INTO norv_backup_metadata SELECT * FROM norv_backup_metadata",
         "Invalid backup metadata."},
        {"other user_version", "PRAGMA user_version=16", "Backup schema version does not match its metadata."},
        {"damaged relationships", "PRAGMA foreign_keys=OFF; INSERT INTO cadastral_vertices VALUES(99,1,0,0)",
         "Backup record relationships are damaged."},
        {"no pole_dimensions", "DROP TABLE pole_dimensions", "The backup is missing required application tables."},
        {"no invoice_runs", "DROP TABLE invoice_runs", "The backup is missing invoice design/history tables."},
        {"no timesheet_hours", "DROP TABLE timesheet_hours", "The backup is missing timesheet tables."},
        {"a missing asset", "DELETE FROM norv_backup_assets WHERE path LIKE '%b.png'",
         "Backup is missing a referenced image/drawing."},
        {"tagged 17 without EDM", "ALTER TABLE inspections DROP COLUMN EDM", "no such column: EDM"},
        {"schema 16 without EDM",
         "ALTER TABLE inspections DROP COLUMN EDM; UPDATE norv_backup_metadata SET schema_version=16;"
         "PRAGMA user_version=16",
         "(no error)"},
        {"not a backup", "DROP TABLE norv_backup_metadata", "no such table: norv_backup_metadata"},
    };
    LiveFolder live;
    const auto sound = live.dir / "sound.norvbackup";
    pole::Database(live.database, "Pat", zone, false).createBackup(sound);
    for (const auto& [name, change, message] : cases) {
        SCOPED_TRACE(name);
        const auto copy = live.dir / "copy.norvbackup";
        std::filesystem::copy_file(sound, copy, std::filesystem::copy_options::overwrite_existing);
        sqlite(copy, change);
        auto connection = pole::openOutsideDatabaseFile(copy);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::verifyBackup(connection.get()); }), message);
    }
}

TEST(BackupVerification, RequiredColumnsEndWithTheCustomColumnsAndEdmWhenAsked) {
    const auto columns = pole::requiredInspectionColumns(true);
    EXPECT_TRUE(columns.starts_with("id,uuid,created_local,status,customer,"));
    EXPECT_TRUE(columns.ends_with(",ext_bool_4,ext_bool_5,EDM"));
    EXPECT_EQ(pole::requiredInspectionColumns(false) + ",EDM", columns);
    EXPECT_EQ(std::count(columns.begin(), columns.end(), ',') + 1, 97);
}

}  // namespace
