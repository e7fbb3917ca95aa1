#include "BackupTestSupport.h"
#include "HostileInput.h"
#include "HostileSchema.h"
#include "LegacyFixtures.h"
#include "Records/Backup.h"
#include "Records/Database.h"
#include "Records/SyncImport.h"
#include "SyncTestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace {

using norv::test::listing;
using norv::test::LiveFolder;
using norv::test::sqlite;
using norv::test::zone;
namespace fs = std::filesystem;

const norv::test::HostileTarget store{"inspections", "notes", "norv_backup_metadata"};

// Each hostile backup is refused by the schema check on its own, by a
// restore and by a sync import, with nothing of it run and the store left
// as it was, writable and running nothing of the file's either.
TEST(HostileBackup, IsRefusedBeforeAnythingInItRuns) {
    const std::string restoreRefusal = "Backups may not contain executable schema objects.";
    const std::string syncRefusal = "Sync backups may not contain executable schema objects.";
    const std::string unopened = "Cannot open backup";
    norv::test::SideEffects sideEffects;
    for (const auto& c : norv::test::hostileSchemaCases()) {
        SCOPED_TRACE(c.what);
        LiveFolder live;
        LiveFolder device;
        const auto backup = live.dir / "b.norvbackup";
        pole::Database(live.database, "Pat", zone, false).createBackup(backup);
        c.change(backup, store);
        sqlite(live.database, "DELETE FROM inspections WHERE id=3");
        const auto before = sqlite(live.database, ".dump");
        const auto deviceBefore = sqlite(device.database, ".dump");
        sideEffects.reset();

        if (!c.journal) {
            auto connection = pole::openOutsideDatabaseFile(backup);
            EXPECT_EQ(norv::test::errorWithinLimit([&] { pole::refuseForeignSchema(connection.get(), "refused"); }),
                      "refused");
        }
        {
            pole::Database database(live.database, "Pat", zone, false);
            EXPECT_EQ(norv::test::errorWithinLimit([&] { database.restoreBackup(backup, live.dir.path()); }),
                      c.journal ? unopened : restoreRefusal);
        }
        {
            pole::Database database(device.database, "Pat", zone, false);
            EXPECT_EQ(norv::test::errorWithinLimit([&] {
                          pole::SyncImport(database).importSyncBackup(backup, device.dir.path(), {}, false, "");
                      }),
                      c.journal ? unopened : syncRefusal);
        }
        EXPECT_EQ(sideEffects.count(), 0);
        EXPECT_EQ(sqlite(live.database, ".dump"), before);
        EXPECT_EQ(sqlite(device.database, ".dump"), deviceBefore);
        EXPECT_EQ(listing(live.media), "a.jpg\nb.png\n");
        EXPECT_EQ(listing(device.media), "a.jpg\nb.png\n");
        norv::test::runWithWritableSchema(live.database, "UPDATE inspections SET notes='written'");
        EXPECT_EQ(sideEffects.count(), 0);
    }
}

// A file from elsewhere can make a statement run far longer than any of the
// store's own, which is stopped; the connection stays usable.
TEST(HostileBackup, AStatementRunningAwayOnAFileFromElsewhereIsStopped) {
    LiveFolder live;
    const auto backup = live.dir / "b.norvbackup";
    pole::Database(live.database, "Pat", zone, false).createBackup(backup);
    auto connection = pole::openOutsideDatabaseFile(backup);
    EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] {
                  pole::Statement(connection.get(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                                                    "WHERE i<16000000) SELECT count(*) FROM n")
                      .stepRow();
              }),
              "interrupted");
    pole::Statement records(connection.get(), "SELECT count(*) FROM inspections");
    ASSERT_TRUE(records.stepRow());
    EXPECT_EQ(records.columnInt64(0), 3);
}

// Backups of every earlier schema, as the store of that version wrote them,
// pass the check and restore into the current schema.
TEST(HostileBackup, GenuineBackupsOfEarlierSchemasStillRestore) {
    for (int version = 10; version <= 17; ++version) {
        SCOPED_TRACE(version);
        LiveFolder live;
        norv::test::TempDir old;
        const auto backup = old / "old.norvbackup";
        if (version == 17) {
            pole::Database(live.database, "Pat", zone, false).createBackup(backup);
        } else {
            norv::test::writeLegacyFile(backup, version);
            sqlite(backup, fmt::format("CREATE TABLE norv_backup_metadata(application TEXT, format INTEGER, "
                                       "schema_version INTEGER);"
                                       "INSERT INTO norv_backup_metadata VALUES('DWKS NORV / Ardvane',1,{});"
                                       "CREATE TABLE norv_backup_assets(path TEXT PRIMARY KEY, data BLOB NOT NULL);"
                                       "INSERT INTO norv_backup_assets VALUES('media/a.jpg', x'FFD8FF00')",
                                       version));
        }
        {
            auto connection = pole::openOutsideDatabaseFile(backup);
            EXPECT_EQ(norv::test::refusalOf<std::runtime_error>(
                          [&] { pole::refuseForeignSchema(connection.get(), "refused"); }),
                      "(no error)");
        }
        pole::Database database(live.database, "Pat", zone, false);
        EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { database.restoreBackup(backup, live.dir.path()); }),
                  "(no error)");
        EXPECT_EQ(sqlite(live.database, "PRAGMA user_version; SELECT count(*) FROM inspections"),
                  version == 16 ? "17\n1\n" : "17\n3\n");
    }
}

}  // namespace
