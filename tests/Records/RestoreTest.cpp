#include "BackupTestSupport.h"
#include "HostileInput.h"
#include "LegacyFixtures.h"
#include "Platform/FolderSweep.h"
#include "Records/Database.h"
#include "Records/Statement.h"

#include <gtest/gtest.h>

namespace {

using norv::test::refusalOf;
using norv::test::listing;
using norv::test::LiveFolder;
using norv::test::sqlite;
using norv::test::zone;

std::filesystem::path writeBackup(const LiveFolder& live, const std::filesystem::path& target) {
    pole::Database(live.database, "Pat", zone, false).createBackup(target);
    return target;
}

std::filesystem::path onlyRestoreFolder(const std::filesystem::path& media) {
    std::filesystem::path found;
    for (const auto& entry : std::filesystem::directory_iterator(media))
        if (entry.path().filename().string().starts_with("restored-{")) {
            EXPECT_TRUE(found.empty()) << "two restore folders";
            found = entry.path();
        }
    return found;
}

TEST(Restore, RecordsComeBackWithTheirMediaInANewFolder) {
    LiveFolder live;
    const auto backup = writeBackup(live, live.media / "keep.norvbackup");
    sqlite(live.database, "DELETE FROM inspections");
    {
        pole::Database database(live.database, "Pat", zone, false);
        database.restoreBackup(backup, live.dir.path());
        EXPECT_EQ(database.integrityCheck(), "ok");
    }
    const auto restored = onlyRestoreFolder(live.media);
    ASSERT_FALSE(restored.empty());
    // The old files go; the backup file inside the media folder stays.
    EXPECT_EQ(listing(live.media), "keep.norvbackup\n" + restored.filename().string() + "\n");
    EXPECT_EQ(listing(restored), "asset-1.bin\nasset-2.bin\nasset-3.bin\n");
    EXPECT_EQ(listing(live.dir.path()), "inspections.sqlite3\nmedia\n");

    const auto rows = sqlite(live.database, "SELECT pole_number, quote(photo1), quote(photo2), quote(drawing_path),"
                                            " hex(drawing_data) FROM inspections ORDER BY id");
    const auto file = [&](const std::string& name) { return "'" + (restored / name).string() + "'"; };
    // Assets are numbered in the order of their rows: the drawing, a.jpg, b.png.
    EXPECT_EQ(rows, "P1|" + file("asset-2.bin") + "|NULL|" + file("asset-1.bin") + "|0102\nP2|" + file("asset-2.bin") +
                        "|" + file("asset-3.bin") + "|NULL|\nP3|NULL|NULL|NULL|\n");
    EXPECT_EQ(norv::test::readFile(restored / "asset-2.bin"), "\xFF\xD8\xFF photo a");
    EXPECT_EQ(norv::test::readFile(restored / "asset-3.bin"), "\x89PNG photo b");
    EXPECT_EQ(sqlite(live.database, "SELECT count(*) FROM sqlite_schema WHERE name LIKE 'norv_backup%'"), "0\n");
}

// The restored database carries the backup's tables, indexes, counters and
// header numbers, and nothing of the backup's own tables.
TEST(Restore, TheRestoredDatabaseHasTheBackupsSchemaAndCounters) {
    LiveFolder live;
    // A counter above the highest id: a deleted newest record.
    sqlite(live.database, "INSERT INTO inspections(uuid,created_local,customer) VALUES('gone','t','Co');"
                          "DELETE FROM inspections WHERE uuid='gone'; PRAGMA application_id=4242");
    const std::string state = "SELECT type,name,tbl_name,sql FROM sqlite_schema ORDER BY type,name;"
                              "SELECT * FROM sqlite_sequence ORDER BY name; PRAGMA user_version; "
                              "PRAGMA application_id; PRAGMA page_size; PRAGMA encoding";
    const auto expected = sqlite(live.database, state);
    const auto backup = writeBackup(live, live.dir / "b.norvbackup");
    sqlite(live.database, "DELETE FROM inspections; UPDATE sqlite_sequence SET seq=1; PRAGMA application_id=7");
    {
        pole::Database database(live.database, "Pat", zone, false);
        database.restoreBackup(backup, live.dir.path());
    }
    EXPECT_EQ(sqlite(live.database, state), expected);
}

// A backup in WAL mode whose -wal beside it holds a committed change (a
// writer that closed without a checkpoint) is refused with a sentence that
// says why, rather than restored without the change; the store, the backup
// and its -wal stay as they were.
TEST(Restore, AWalModeBackupWithChangesOnlyInItsWalIsRefused) {
    LiveFolder live;
    const auto backup = writeBackup(live, live.dir / "b.norvbackup");
    const auto wal = backup.string() + "-wal";
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(backup.c_str(), &raw), SQLITE_OK);
        const pole::ConnectionHandle writer(raw);
        ASSERT_EQ(sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
        pole::execSql(raw, "PRAGMA journal_mode=WAL");
        pole::execSql(raw, "DELETE FROM inspections WHERE id=3");
    }
    ASSERT_GT(std::filesystem::file_size(wal), 0U);
    const auto file = norv::test::readFile(backup), logged = norv::test::readFile(wal);
    sqlite(live.database, "DELETE FROM inspections");
    const auto before = sqlite(live.database, ".dump");
    {
        pole::Database database(live.database, "Pat", zone, false);
        EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { database.restoreBackup(backup, live.dir.path()); }),
                  "The file was not read: changes in a \"-wal\" file beside it were not written into the file.");
    }
    EXPECT_EQ(sqlite(live.database, ".dump"), before);
    EXPECT_EQ(listing(live.media), "a.jpg\nb.png\n");
    EXPECT_EQ(norv::test::readFile(backup), file);
    EXPECT_EQ(norv::test::readFile(wal), logged);
}

TEST(Restore, RestoringTwiceKeepsOnlyTheSecondFolder) {
    LiveFolder live;
    const auto backup = writeBackup(live, live.dir / "b.norvbackup");
    pole::Database database(live.database, "Pat", zone, false);
    database.restoreBackup(backup, live.dir.path());
    const auto first = onlyRestoreFolder(live.media);
    database.restoreBackup(backup, live.dir.path());
    const auto second = onlyRestoreFolder(live.media);
    EXPECT_NE(first, second);
    EXPECT_EQ(listing(live.media), second.filename().string() + "\n");
    EXPECT_EQ(sqlite(live.database, "SELECT count(*) FROM inspections WHERE photo1 LIKE '" + second.string() + "/%'"),
              "2\n");
}

// The former media go, folders with all they hold; a link inside such a
// folder is removed, never followed.
TEST(Restore, TidyingRemovesOldFoldersWithoutFollowingTheirLinks) {
    LiveFolder live;
    norv::test::TempDir outside;
    norv::test::writeFile(outside / "precious.jpg", "keep me");
    const auto old = live.media / "restored-old";
    std::filesystem::create_directories(old / "deeper");
    for (int i = 0; i < 40; ++i) norv::test::writeFile(old / fmt::format("asset-{}.bin", i), "old");
    norv::test::writeFile(old / "deeper" / "x.bin", "old");
    std::filesystem::create_symlink(outside / "precious.jpg", old / "link.jpg");
    std::filesystem::create_directory_symlink(outside.path(), old / "deeper" / "folder-link");
    const auto backup = writeBackup(live, live.dir / "b.norvbackup");

    pole::Database(live.database, "Pat", zone, false).restoreBackup(backup, live.dir.path());
    EXPECT_EQ(listing(live.media), onlyRestoreFolder(live.media).filename().string() + "\n");
    EXPECT_EQ(listing(outside.path()), "precious.jpg\n");
    EXPECT_EQ(norv::test::readFile(outside / "precious.jpg"), "keep me");
}

// A sync import still running beside the restore (holding the media folder)
// keeps its copy; the former media go all the same.
TEST(Restore, TidyingLeavesTheCopyOfAnImportStillRunning) {
    LiveFolder live;
    const auto running = live.media / "sync-import-{00000001-0000-4000-8000-00000000000A}";
    std::filesystem::create_directories(running);
    norv::test::writeFile(running / "stage.sqlite3", "staged");
    const auto backup = writeBackup(live, live.dir / "b.norvbackup");
    {
        const pole::platform::FolderHold import(live.media);
        pole::Database(live.database, "Pat", zone, false).restoreBackup(backup, live.dir.path());
        EXPECT_EQ(listing(live.media),
                  onlyRestoreFolder(live.media).filename().string() + "\n" + running.filename().string() + "\n");
        EXPECT_EQ(norv::test::readFile(running / "stage.sqlite3"), "staged");
    }
}

// What an interrupted restore left beside the database goes with the next
// one; the backup being restored stays, even when named like a staged copy.
TEST(Restore, SweepsWhatAnInterruptedRestoreLeft) {
    LiveFolder live;
    const std::string guid = "{00000001-0000-4000-8000-00000000000A}";
    const auto backup = writeBackup(live, live.dir / ("inspections-" + guid + ".sqlite3"));
    for (const char* name : {"inspections-{00000002-0000-4000-8000-00000000000A}.sqlite3",
                             "inspections-{00000002-0000-4000-8000-00000000000A}.sqlite3-journal",
                             "inspections-{00000003-0000-4000-8000-00000000000A}.sqlite3-wal"})
        norv::test::writeFile(live.dir / name, "left");
    pole::Database(live.database, "Pat", zone, false).restoreBackup(backup, live.dir.path());
    EXPECT_EQ(listing(live.dir.path()), "inspections-" + guid + ".sqlite3\ninspections.sqlite3\nmedia\n");
    EXPECT_FALSE(onlyRestoreFolder(live.media).empty());
}

// Drawing bytes whose path names no restored file get a file of their own, so
// a crafted path never survives into the live records.
TEST(Restore, DrawingBytesWithoutARestoredFileGetADiagramFile) {
    LiveFolder live;
    sqlite(live.database, "UPDATE inspections SET drawing_data=x'' WHERE id=1");
    const auto backup = writeBackup(live, live.dir / "b.norvbackup");
    sqlite(backup, "UPDATE inspections SET drawing_path='/etc/passwd', drawing_data=x'0A0B' WHERE id=2;"
                   "UPDATE inspections SET drawing_path=NULL, drawing_data=x'0C' WHERE id=3");
    pole::Database database(live.database, "Pat", zone, false);
    database.restoreBackup(backup, live.dir.path());
    const auto restored = onlyRestoreFolder(live.media);
    EXPECT_EQ(sqlite(live.database, "SELECT id, drawing_path, hex(drawing_data) FROM inspections ORDER BY id"),
              fmt::format("1|{0}/diagram-1.bin|\n2|{0}/diagram-2.bin|0A0B\n3|{0}/diagram-3.bin|0C\n",
                          restored.string()));
    EXPECT_EQ(norv::test::readFile(restored / "diagram-2.bin"), "\x0A\x0B");
}

// Every refusal leaves the live records, the media folder and the data
// folder as they were.
TEST(Restore, RefusalsLeaveTheLiveDatabaseUnchanged) {
    struct Case {
        const char* name;
        std::string change;  // SQL on a sound backup
        std::string message;
    };
    const std::string executable = "Backups may not contain executable schema objects.";
    std::vector<Case> cases = {
        {"a trigger", "CREATE TRIGGER t AFTER INSERT ON inspections BEGIN DELETE FROM inspections; END", executable},
        {"a view", "CREATE VIEW v AS SELECT * FROM inspections", executable},
        {"a generated column", "CREATE TABLE g(a, b AS (a + 1))", executable},
        {"a newer schema", "UPDATE norv_backup_metadata SET schema_version=18; PRAGMA user_version=18",
         "This is not a supported DWKS NORV backup."},
        {"a foreign SQLite file", "DROP TABLE norv_backup_metadata", "no such table: norv_backup_metadata"},
        // Records are copied as they are stored; the staged copy's check finds the broken rule.
        {"a record breaking a rule of its table",
         "PRAGMA ignore_check_constraints=ON; UPDATE inspections SET section=99 WHERE id=1",
         "Staged restore integrity check failed."},
    };
    for (const auto& [what, sql] : norv::test::virtualTableCases("hostile")) cases.push_back({what, sql, executable});
    for (const auto& [name, change, message] : cases) {
        SCOPED_TRACE(name);
        LiveFolder live;
        const auto backup = writeBackup(live, live.dir / "b.norvbackup");
        sqlite(backup, change);
        sqlite(live.database, "DELETE FROM inspections WHERE id=3");
        const auto before = sqlite(live.database, ".dump");
        {
            pole::Database database(live.database, "Pat", zone, false);
            EXPECT_EQ(refusalOf<std::runtime_error>([&] { database.restoreBackup(backup, live.dir.path()); }), message);
        }
        EXPECT_EQ(sqlite(live.database, ".dump"), before);
        EXPECT_EQ(listing(live.media), "a.jpg\nb.png\n");
        EXPECT_EQ(listing(live.dir.path()), "b.norvbackup\ninspections.sqlite3\nmedia\n");
    }
}

TEST(Restore, UnusableFilesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::string file;  // relative to the data folder
        std::string message;
    };
    const Case cases[] = {
        {"the live database by another path text", "media/../inspections.sqlite3",
         "Select an application backup, not the live database."},
        {"a corrupt file", "corrupt.norvbackup", "file is not a database"},
        {"a missing file", "none.norvbackup", "unable to open database file"},
    };
    for (const auto& [name, file, message] : cases) {
        SCOPED_TRACE(name);
        LiveFolder live;
        norv::test::writeFile(live.dir / "corrupt.norvbackup", std::string(4096, 'x'));
        pole::Database database(live.database, "Pat", zone, false);
        const auto before = listing(live.dir.path());
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { database.restoreBackup(live.dir / file, live.dir.path()); }), message);
        EXPECT_EQ(sqlite(live.database, "SELECT count(*) FROM inspections"), "3\n");
        EXPECT_EQ(listing(live.dir.path()), before);
        EXPECT_EQ(listing(live.media), "a.jpg\nb.png\n");
    }
}

TEST(Restore, ARedirectedMediaFolderIsRefused) {
    LiveFolder live;
    const auto backup = writeBackup(live, live.dir / "b.norvbackup");
    norv::test::TempDir elsewhere;
    std::filesystem::rename(live.media, elsewhere / "media");
    std::filesystem::create_directory_symlink(elsewhere / "media", live.media);
    pole::Database database(live.database, "Pat", zone, false);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { database.restoreBackup(backup, live.dir.path()); }),
              "Restore refused: media folder is redirected.");
    EXPECT_EQ(listing(elsewhere / "media"), "a.jpg\nb.png\n");
    EXPECT_EQ(sqlite(live.database, "SELECT count(*) FROM inspections"), "3\n");
}

// A backup of an earlier schema is migrated on the staged copy.
TEST(Restore, ASchema12BackupRestoresIntoTheCurrentSchema) {
    LiveFolder live;
    norv::test::TempDir old;
    const auto backup = old / "old.norvbackup";
    norv::test::writeLegacyFile(backup, 12);
    sqlite(backup, "CREATE TABLE norv_backup_metadata(application TEXT, format INTEGER, schema_version INTEGER);"
                   "INSERT INTO norv_backup_metadata VALUES('DWKS NORV / Ardvane',1,12);"
                   "CREATE TABLE norv_backup_assets(path TEXT PRIMARY KEY, data BLOB NOT NULL);"
                   "INSERT INTO norv_backup_assets VALUES('media/a.jpg', x'FFD8FF00')");
    pole::Database database(live.database, "Pat", zone, false);
    database.restoreBackup(backup, live.dir.path());
    const auto restored = onlyRestoreFolder(live.media);
    EXPECT_EQ(sqlite(live.database, "PRAGMA user_version; SELECT pole_number, photo1, construction_codes FROM "
                                    "inspections ORDER BY id"),
              "17\nP1|" + (restored / "asset-1.bin").string() + "|A1, B2\nP2||\nP3||C5\n");
    EXPECT_TRUE(std::filesystem::exists(backup));
    EXPECT_EQ(listing(old.path()), "old.norvbackup\n");
}

}  // namespace
