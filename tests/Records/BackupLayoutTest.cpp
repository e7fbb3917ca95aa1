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

// The backup's records (uuid and notes) as SQLite reads the file with a
// "-wal" beside it, from a private copy of both.
std::string heldRecords(const fs::path& backup) {
    norv::test::TempDir privateCopy;
    const auto copy = privateCopy / "copy.sqlite3";
    fs::copy_file(backup, copy);
    if (fs::exists(backup.string() + "-wal")) fs::copy_file(backup.string() + "-wal", copy.string() + "-wal");
    return sqlite(copy, "SELECT uuid,notes FROM inspections ORDER BY uuid");
}

struct LayoutCase {
    std::string kind;
    std::string refusal;  // empty: the file restores
    std::string logged;   // SQLite's words the log keeps
    bool restoreAlone = false;  // only a restore refuses it: the check and an import take it
};

// Backups the program wrote, then altered in their file layout or damaged,
// go through the check, a restore and a sync import: each is refused with
// the same sentence and leaves its store as it was, or restores into a
// store that then holds every record the file holds and takes new records,
// also once opened again. Nothing is ever written beside the backup.
TEST(BackupLayout, IsRefusedPlainlyOrRestoresIntoAStoreThatTakesNewRecords) {
    const std::string damaged = "Backup database integrity check failed.";
    const std::string foreign = "This is not a supported DWKS NORV backup.";
    const std::string noRoom =
        "The backup was not restored: its records are numbered so high that no new record could be added after them.";
    const std::string unwrittenWal =
        "The file was not read: changes in a \"-wal\" file beside it were not written into the file.";
    const std::vector<LayoutCase> cases{
        {"counter-at-end", "", ""},
        {"record-at-end", noRoom, "", true},
        {"employee-at-end", noRoom, "", true},
        {"UTF-16le", foreign, ""},
        {"UTF-16be", foreign, ""},
        {"page-512", "", ""},
        {"page-8192", "", ""},
        {"page-65536", "", ""},
        {"wal", "", ""},
        {"wal-empty", "", ""},
        {"wal-committed", unwrittenWal, ""},
        {"wal-checkpointed", "", ""},
        {"wal-stale-salt", "", ""},
        {"wal-torn-commit", "", ""},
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
        const bool restoreRefused = !c.refusal.empty();
        const bool othersRefused = restoreRefused && !c.restoreAlone;
        const std::string held = othersRefused ? "" : heldRecords(backup);
        sqlite(live.database, "DELETE FROM inspections WHERE id=3");
        const auto besideBefore = listing(outside.path());
        norv::test::CapturedLog log;
        struct Outcome {
            LiveFolder& store;
            bool refused;
            std::string before;
            std::string outcome;
        };
        Outcome restored{live, restoreRefused, sqlite(live.database, ".dump"), ""};
        Outcome imported{device, othersRefused, sqlite(device.database, ".dump"), ""};
        std::string checked;
        {
            ReadOnlyFolder readOnly(outside.path());
            checked = checkOutcome(backup);
            {
                pole::Database database(live.database, "Pat", zone, false);
                restored.outcome = norv::test::refusalOf<std::runtime_error>(
                    [&] { database.restoreBackup(backup, live.dir.path()); });
                if (!restored.refused) {
                    EXPECT_EQ(saveNewRecord(database), "(no error) 1\n");
                }
            }
            {
                pole::Database database(device.database, "Pat", zone, false);
                imported.outcome = norv::test::refusalOf<std::runtime_error>([&] {
                    pole::SyncImport(database).importSyncBackup(backup, device.dir.path(), {}, true, "");
                });
                if (!imported.refused) {
                    EXPECT_EQ(saveNewRecord(database), "(no error) 1\n");
                }
            }
        }
        EXPECT_EQ(listing(outside.path()), besideBefore);
        EXPECT_EQ(checked, othersRefused ? c.refusal : "(no error)");
        for (const auto* path : {&restored, &imported}) {
            SCOPED_TRACE(path == &restored ? "restore" : "import");
            const auto& store = path->store;
            if (path->refused) {
                EXPECT_EQ(path->outcome, c.refusal);
                EXPECT_EQ(sqlite(store.database, ".dump"), path->before);
                EXPECT_EQ(listing(store.media), "a.jpg\nb.png\n");
                EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
            } else {
                EXPECT_EQ(path->outcome, "(no error)");
                EXPECT_EQ(sqlite(store.database, "SELECT uuid,notes FROM inspections WHERE customer='Co' ORDER BY uuid"),
                          held);
                pole::Database reopened(store.database, "Pat", zone, false);
                EXPECT_EQ(saveNewRecord(reopened), "(no error) 2\n");
                EXPECT_EQ(sqlite(store.database, "SELECT count(*) FROM inspections; PRAGMA integrity_check"), "5\nok\n");
            }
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
