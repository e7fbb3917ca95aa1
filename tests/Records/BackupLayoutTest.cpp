#include "BackupTestSupport.h"
#include "HostileInput.h"
#include "Records/Backup.h"
#include "Records/Database.h"
#include "Records/SyncImport.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using norv::test::listing;
using norv::test::LiveFolder;
using norv::test::sqlite;
using norv::test::zone;
namespace fs = std::filesystem;

// Alters a backup the program wrote with backup_layouts.py.
void alter(const fs::path& backup, const std::string& kind) {
    const auto script = fs::path(NORV_RECORDS_TEST_DIR) / "backup_layouts.py";
    const auto result = norv::test::runCommand("python3 " + norv::test::shellQuote(script.string()) + " " +
                                               norv::test::shellQuote(kind) + " " +
                                               norv::test::shellQuote(backup.string()));
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

// The check a download gets before anything is staged from it.
std::string checkOutcome(const fs::path& backup) {
    return norv::test::refusalOf<std::runtime_error>([&] {
        auto connection = pole::openOutsideDatabaseFile(backup);
        pole::refuseForeignSchema(connection.get(), "Backups may not contain executable schema objects.");
        pole::verifyBackup(connection.get());
    });
}

// A new record saves on the open store; the count of records after it.
std::string saveNewRecord(pole::Database& database) {
    std::string outcome = norv::test::refusalOf<std::runtime_error>([&] {
        auto record = database.createInspection();
        record.header.customer = "New";
        database.saveInspection(record);
    });
    return outcome + " " + sqlite(database.fileName(), "SELECT count(*) FROM inspections WHERE customer='New'");
}

// Makes a folder read-only while it lives. A run as root writes there all
// the same, so the tests compare the folder's listing, not await a failure.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) { ::chmod(folder_.c_str(), 0555); }
    ~ReadOnlyFolder() { ::chmod(folder_.c_str(), 0755); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    fs::path folder_;
};

struct LayoutCase {
    std::string kind;
    std::string refusal;  // empty: the file restores
    std::string logged;   // SQLite's words the log keeps
};

// Backups the program wrote, then altered in their file layout or damaged,
// go through the check, a restore and a sync import: each is refused with
// the same sentence and leaves both stores as they were, or restores into
// a store that then takes new records, also once opened again. Nothing is
// ever written beside the backup.
TEST(BackupLayout, IsRefusedPlainlyOrRestoresIntoAStoreThatTakesNewRecords) {
    const std::string damaged = "Backup database integrity check failed.";
    const std::string foreign = "This is not a supported DWKS NORV backup.";
    const std::vector<LayoutCase> cases{
        {"counter-at-end", "", ""},
        {"UTF-16le", foreign, ""},
        {"UTF-16be", foreign, ""},
        {"page-512", "", ""},
        {"page-8192", "", ""},
        {"page-65536", "", ""},
        {"wal", "", ""},
        {"damaged-schema-page", damaged, "database disk image is malformed"},
        {"damaged-asset-page", damaged, ""},
        {"schema-incomplete", damaged, "malformed database schema (inspections) - incomplete input"},
        {"schema-too-deep", damaged, "malformed database schema (inspections) - parser stack overflow"},
        {"encoding-field", damaged, "malformed database schema ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        LiveFolder live;
        LiveFolder device;
        norv::test::TempDir outside;
        const auto backup = outside / "b.norvbackup";
        pole::Database(live.database, "Pat", zone, false).createBackup(backup);
        alter(backup, c.kind);
        sqlite(live.database, "DELETE FROM inspections WHERE id=3");
        const auto before = sqlite(live.database, ".dump");
        const auto deviceBefore = sqlite(device.database, ".dump");
        const auto besideBefore = listing(outside.path());
        norv::test::CapturedLog log;
        std::string checked, restored, imported;
        {
            ReadOnlyFolder readOnly(outside.path());
            checked = checkOutcome(backup);
            {
                pole::Database database(live.database, "Pat", zone, false);
                restored = norv::test::refusalOf<std::runtime_error>(
                    [&] { database.restoreBackup(backup, live.dir.path()); });
                if (c.refusal.empty()) {
                    EXPECT_EQ(saveNewRecord(database), "(no error) 1\n");
                }
            }
            {
                pole::Database database(device.database, "Pat", zone, false);
                imported = norv::test::refusalOf<std::runtime_error>([&] {
                    pole::SyncImport(database).importSyncBackup(backup, device.dir.path(), {}, true, "");
                });
                if (c.refusal.empty()) {
                    EXPECT_EQ(saveNewRecord(database), "(no error) 1\n");
                }
            }
        }
        EXPECT_EQ(listing(outside.path()), besideBefore);
        if (c.refusal.empty()) {
            EXPECT_EQ(checked, "(no error)");
            EXPECT_EQ(restored, "(no error)");
            EXPECT_EQ(imported, "(no error)");
            for (const auto& store : {live.database, device.database}) {
                pole::Database reopened(store, "Pat", zone, false);
                EXPECT_EQ(saveNewRecord(reopened), "(no error) 2\n");
                EXPECT_EQ(sqlite(store, "SELECT count(*) FROM inspections; PRAGMA integrity_check"), "5\nok\n");
            }
        } else {
            EXPECT_EQ(checked, c.refusal);
            EXPECT_EQ(restored, c.refusal);
            EXPECT_EQ(imported, c.refusal);
            EXPECT_EQ(sqlite(live.database, ".dump"), before);
            EXPECT_EQ(sqlite(device.database, ".dump"), deviceBefore);
            EXPECT_EQ(listing(live.media), "a.jpg\nb.png\n");
            EXPECT_EQ(listing(device.media), "a.jpg\nb.png\n");
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        }
    }
}

}  // namespace

namespace {

// Opens of a file counted while the scope runs. Reads are watched too, so
// the queue does not fold one open into the one before.
class OpenCounter {
public:
    explicit OpenCounter(const fs::path& file) : queue_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(::inotify_add_watch(queue_, file.c_str(), IN_OPEN | IN_ACCESS), 0);
    }
    ~OpenCounter() { ::close(queue_); }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    int opens() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(queue_, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->mask & IN_OPEN) ++opens_;
                at += sizeof(inotify_event) + event->len;
            }
        return opens_;
    }

private:
    int queue_;
    int opens_ = 0;
};

// A restore reads the backup through one open: what it checks is what it
// copies, even when another file is put at the backup's path meanwhile.
TEST(BackupLayout, ARestoreOpensTheBackupFileOnce) {
    LiveFolder live;
    norv::test::TempDir outside;
    const auto backup = outside / "b.norvbackup";
    pole::Database database(live.database, "Pat", zone, false);
    database.createBackup(backup);
    OpenCounter counter(backup);
    database.restoreBackup(backup, live.dir.path());
    EXPECT_EQ(counter.opens(), 1);
}

}  // namespace
