// The steps of a sync against the test peer, with a fault at every step:
// afterwards every record is still on the device, or the device is empty
// and the server holds a committed upload that carries every record. The
// steps: authenticate, prepare, cancel (an upload withdrawn at a conflict),
// commit, receipt and the clear after it, download and its import.
#include "Sync/SyncSteps.h"

#include "Configuration/ConfigurationStore.h"
#include "Configuration/Files.h"
#include "Configuration/Folders.h"
#include "Platform/CurlHttpsTransport.h"
#include "Platform/FolderSweep.h"
#include "Sync/SyncTransport.h"
#include "SyncDevice.h"
#include "SyncPeer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using norv::test::SyncDevice;
using norv::test::SyncPeer;

const pole::sync::Credentials crew{"CREWONE", "4821"};
const std::string hashOfNothing = std::string(64, '0');
// Faults of one operation's answer.
const json serverError = {{"status", 500}, {"fields", {{"error", "Server fault."}}}};
const json dropped = {{"drop", "before-answer"}};

// The UUIDs of a backup file or database, read by sqlite3.
std::set<std::string> uuidsIn(const fs::path& backup) {
    std::set<std::string> found;
    std::istringstream lines(norv::test::sqlite(backup, "SELECT uuid FROM inspections;"));
    for (std::string line; std::getline(lines, line);) found.insert(line);
    return found;
}

// A copy of the backup changed by the sqlite3 tool; its bytes.
std::string alteredBackup(const fs::path& backup, const std::string& sql) {
    const fs::path copy = backup.parent_path() / "altered.norvbackup";
    fs::copy_file(backup, copy, fs::copy_options::overwrite_existing);
    norv::test::sqlite(copy, sql);
    return norv::test::readFile(copy);
}

// Where a child stops inside the database transaction of the import or the
// clear: it makes the marker file and waits there to be killed.
struct TransactionStop {
    enum Point { None, SecondRecordAdded, Commit };
    Point point = None;
    fs::path marker;
    std::set<sqlite3_int64> added;

    void arm(sqlite3* connection) {
        // A tiny cache spills the transaction's pages into the WAL before
        // the stop, so the kill leaves uncommitted pages on disk.
        if (point != None) sqlite3_exec(connection, "PRAGMA cache_size=1; PRAGMA cache_spill=1;", nullptr, nullptr, nullptr);
        if (point == Commit) sqlite3_commit_hook(connection, &TransactionStop::onCommit, this);
        if (point == SecondRecordAdded) sqlite3_update_hook(connection, &TransactionStop::onChange, this);
    }
    [[noreturn]] void stop() const {
        norv::test::writeFile(marker, "");
        for (;;) ::pause();
    }
    static int onCommit(void* self) { static_cast<TransactionStop*>(self)->stop(); }
    static void onChange(void* self, int change, const char*, const char* table, sqlite3_int64 row) {
        auto& stop = *static_cast<TransactionStop*>(self);
        if (change != SQLITE_INSERT || std::string_view(table) != "inspections") return;
        stop.added.insert(row);
        if (stop.added.size() == 2) stop.stop();
    }
};

class SyncStepsTest : public ::testing::Test {
protected:
    SyncStepsTest() {
        pole::setDataDirectoryOverride(device.data.path());
        norv::test::writeFile(device.data / "sync.ini", peer.syncIni());
        for (const char* pole : {"P-1", "P-2", "P-3"}) device.add(pole);
        before = device.uuids();
    }
    ~SyncStepsTest() override { pole::setDataDirectoryOverride({}); }

    // The whole upload, or with `cancelled` the prepared upload withdrawn as
    // "Cancel entire operation" does; the failure's text, empty on success.
    std::string upload(pole::Database& database, bool cancelled = false) {
        try {
            const pole::SyncSettings server = pole::sync::checkCredentials(transport, device.data.path(), crew);
            const pole::sync::UploadInProgress upload =
                pole::sync::prepareUpload(transport, server, database, device.data.path(), "Pat Lee");
            if (cancelled) {
                pole::sync::cancelUpload(transport, server, upload);
            } else {
                pole::sync::commitUpload(transport, server, database, upload);
            }
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }
    // The download replacing the records; with `editedMeanwhile` a record is
    // edited between the download and its import.
    std::string download(const fs::path& target, bool editedMeanwhile = false) {
        try {
            pole::SyncSettings server = pole::sync::checkCredentials(transport, device.data.path(), crew);
            std::string pin = "4821";
            pole::sync::downloadBackup(transport, server, "CREWONE", pin, target);
            const std::string digest = device.db().recordDigest();
            if (editedMeanwhile) {
                pole::Inspection record = device.db().searchInspections("P-1").front();
                record.notes += " edited";
                device.db().saveInspection(record);
            }
            pole::sync::applyDownload(device.db(), target, device.data.path(), {}, true, digest);
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }

    // No record lost: all still here, or none here and a committed upload
    // on the server, confirmed by its receipt, holds them all.
    ::testing::AssertionResult noRecordLost() {
        const std::set<std::string> now = device.uuids();
        if (now == before) return ::testing::AssertionSuccess() << "kept on the device";
        if (!now.empty()) return ::testing::AssertionFailure() << "some records are gone from the device";
        const json state = peer.state();
        const json committed = state.value("committed", json::object());
        for (const auto& [id, decisions] : committed.items()) {
            const fs::path file = peer.uploaded(id);
            if (uuidsIn(file) == before && state["uploads"][id] == pole::sha256File(file))
                return ::testing::AssertionSuccess() << "held by the server";
        }
        return ::testing::AssertionFailure() << "the device is empty and no committed upload holds the records";
    }
    std::size_t committedUploads() const { return peer.state().value("committed", json::object()).size(); }

    // The peer serves another device's records, S-1 and S-2; their backup.
    fs::path serveOtherRecords() {
        other.add("S-1");
        other.add("S-2");
        const fs::path backup = other.data / "server.norvbackup";
        other.db().prepareSyncUpload(backup);
        peer.setDownload(norv::test::readFile(backup));
        return backup;
    }

    norv::test::ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    SyncDevice device;
    SyncDevice other;
    SyncPeer peer;
    pole::platform::CurlHttpsTransport transport{SyncPeer::trust()};
    std::set<std::string> before;
};

TEST_F(SyncStepsTest, ACleanUploadClearsTheDeviceOnlyAfterAVerifiedReceipt) {
    EXPECT_EQ(upload(device.db()), "");
    EXPECT_TRUE(device.uuids().empty());
    EXPECT_TRUE(noRecordLost());
    EXPECT_EQ(peer.operations(), (std::vector<std::string>{"authenticate", "prepare", "commit", "receipt"}));
    const json commit = peer.requests()[2]["fields"];
    EXPECT_EQ(commit, (json{{"id", "upload-1"}, {"digest", pole::sha256File(device.backups() / SyncDevice::names(device.backups()))}}));
}

// Each row is a cell of the table steps x faults.
TEST_F(SyncStepsTest, AFaultAtAnyUploadStepLosesNoRecord) {
    struct Case {
        const char* step;
        const char* fault;
        json mode;
        std::string failure;  // empty: the upload completes
        bool cleared;
        bool cancelled = false;  // withdrawn after the prepare instead of committed
    };
    const Case cases[] = {
        {"authenticate", "dropped", {{"ops", {{"authenticate", dropped}}}}, "Sync HTTPS response failed: [0-9]+ \\(.+\\)", false},
        {"authenticate", "server error", {{"ops", {{"authenticate", serverError}}}}, "Server fault.", false},
        {"prepare", "dropped mid-upload", {{"ops", {{"prepare", {{"drop", "mid-upload"}}}}}},
         "Sync upload was interrupted. Records retained.|Sync HTTPS response failed: .*", false},
        {"prepare", "dropped", {{"ops", {{"prepare", dropped}}}}, "Sync HTTPS response failed: [0-9]+ \\(.+\\)", false},
        {"prepare", "server error", {{"ops", {{"prepare", serverError}}}}, "Server fault.", false},
        {"prepare", "wrong hash", {{"ops", {{"prepare", {{"digest", hashOfNothing}}}}}},
         "Uploaded backup hash does not match. Device records retained.", false},
        {"cancel", "no fault", json::object(), "", false, true},
        {"cancel", "dropped", {{"ops", {{"cancel", dropped}}}}, "Sync HTTPS response failed: [0-9]+ \\(.+\\)", false, true},
        {"cancel", "dropped after it took effect", {{"ops", {{"cancel", {{"drop", "after-store"}}}}}},
         "Sync HTTPS response failed: [0-9]+ \\(.+\\)", false, true},
        {"cancel", "server error", {{"ops", {{"cancel", serverError}}}}, "Server fault.", false, true},
        {"cancel", "an answer that is no sync message", {{"ops", {{"cancel", {{"status", 200}, {"raw", "<html>Busy</html>"}}}}}},
         "Server did not return a NORV sync response \\(HTTP 200\\)\\. Verify the IIS deployment\\.", false, true},
        {"commit", "dropped before it took effect", {{"ops", {{"commit", dropped}}}}, "Sync HTTPS response failed: [0-9]+ \\(.+\\)", false},
        {"commit", "dropped after it took effect", {{"ops", {{"commit", {{"drop", "after-store"}}}}}}, "", true},
        {"commit", "server error", {{"ops", {{"commit", serverError}}}}, "Server fault.", false},
        {"receipt", "dropped", {{"ops", {{"receipt", dropped}}}}, "Sync HTTPS response failed: [0-9]+ \\(.+\\)", false},
        {"receipt", "server error", {{"ops", {{"receipt", serverError}}}}, "Server fault.", false},
        {"receipt", "wrong hash", {{"ops", {{"receipt", {{"receipt", {{"digest", hashOfNothing}}}}}}}},
         "Server receipt could not be verified. Device records retained.", false},
        {"receipt", "status Verified", {{"ops", {{"receipt", {{"receipt", {{"status", "Verified"}}}}}}}},
         "Server receipt could not be verified. Device records retained.", false},
    };
    for (const Case& c : cases) {
        const std::string cell = std::string(c.step) + " / " + c.fault;
        peer.setMode(c.mode);
        const std::size_t committed = committedUploads();
        const std::string failure = upload(device.db(), c.cancelled);
        EXPECT_TRUE(std::regex_match(failure, std::regex(c.failure))) << cell << ": " << failure;
        EXPECT_EQ(device.uuids().empty(), c.cleared) << cell;
        EXPECT_TRUE(noRecordLost()) << cell;
        if (c.cancelled) {
            EXPECT_EQ(committedUploads(), committed) << cell << ": a withdrawn upload is never committed";
        }
        if (c.cleared) {
            // Put the records back for the next row, as a download would.
            peer.setMode({});
            EXPECT_EQ(download(device.data / "download.norvbackup"), "") << cell;
            ASSERT_EQ(device.uuids(), before) << cell;
        }
    }
}

TEST_F(SyncStepsTest, RecordsChangedSinceTheBackupAreNotCleared) {
    const pole::SyncSettings server = pole::sync::checkCredentials(transport, device.data.path(), crew);
    const pole::sync::UploadInProgress upload =
        pole::sync::prepareUpload(transport, server, device.db(), device.data.path(), "Pat Lee");
    device.add("P-4");
    EXPECT_EQ(norv::test::refusalOf<std::runtime_error>(
                  [&] { pole::sync::commitUpload(transport, server, device.db(), upload); }),
              "Records changed during sync. Nothing on the device was cleared; upload again.");
    EXPECT_EQ(device.poles(), (std::set<std::string>{"P-1", "P-2", "P-3", "P-4"}));
}

TEST_F(SyncStepsTest, AFaultAtAnyDownloadStepChangesNoRecord) {
    const fs::path served = serveOtherRecords();
    const std::string snapshot = norv::test::readFile(served);
    struct Case {
        const char* step;
        const char* fault;
        json mode;
        std::string failure;
        std::string download = {};  // what the peer sends, with its right hash; empty: the other device's backup
        bool editedMeanwhile = false;
    };
    const Case cases[] = {
        {"authenticate", "dropped", {{"ops", {{"authenticate", dropped}}}}, "Sync HTTPS response failed"},
        {"authenticate", "server error", {{"ops", {{"authenticate", serverError}}}}, "Server fault."},
        {"download", "dropped", {{"ops", {{"download", dropped}}}}, "Sync HTTPS response failed"},
        {"download", "cut short", {{"ops", {{"download", {{"truncate", true}}}}}}, "Sync download interrupted. No records changed."},
        {"download", "server error", {{"ops", {{"download", serverError}}}}, "Server fault."},
        {"download", "wrong hash", {{"ops", {{"download", {{"sha256", hashOfNothing}}}}}},
         "Downloaded backup hash did not match. No records changed."},
        // The import refuses the file before it changes anything.
        {"import", "no database", json::object(), "file is not a database", std::string(8192, 'x')},
        {"import", "damaged database", json::object(), "Backup database integrity check failed.",
         snapshot.substr(0, snapshot.size() / 2) + std::string(snapshot.size() - snapshot.size() / 2, '\0')},
        {"import", "unsupported schema", json::object(), "This is not a supported DWKS NORV backup.",
         alteredBackup(served, "UPDATE norv_backup_metadata SET schema_version=18; PRAGMA user_version=18;")},
        {"import", "a trigger inside", json::object(), "Sync backups may not contain executable schema objects.",
         alteredBackup(served, "CREATE TRIGGER t AFTER INSERT ON inspections BEGIN SELECT 1; END;")},
        // It refuses to run over records edited since the download.
        {"import", "records edited after the download", json::object(),
         "The database changed after preparation. Retry synchronization.", {}, true},
    };
    for (const Case& c : cases) {
        const std::string cell = std::string(c.step) + " / " + c.fault;
        peer.setMode(c.mode);
        peer.setDownload(c.download.empty() ? snapshot : c.download);
        const std::string failure = download(device.data / "download.norvbackup", c.editedMeanwhile);
        EXPECT_TRUE(failure.starts_with(c.failure)) << cell << ": " << failure;
        EXPECT_EQ(device.uuids(), before) << cell;
        EXPECT_EQ(SyncDevice::names(device.data / "media"), "") << cell << ": the import's staging folder is gone";
    }
    // Without a fault the download replaces the records.
    peer.setMode({});
    peer.setDownload(snapshot);
    EXPECT_EQ(download(device.data / "download.norvbackup"), "");
    EXPECT_EQ(device.poles(), (std::set<std::string>{"S-1", "S-2"}));
}

// The program is killed at one step and started again: the records are all
// still there, sqlite3 finds the database exactly as it was before, and the
// next sync uploads and clears them. A network step is stopped while the
// server holds its answer; killed while the receipt is held, the commit has
// already taken effect: that is the kill between commit and clear. The
// import and the clear are stopped inside their transaction.
TEST_F(SyncStepsTest, KilledAtAnyStepThenRestartedLosesNoRecord) {
    serveOtherRecords();
    const fs::path databaseFile = device.data / "inspections.sqlite3";
    const auto held = [](const char* op) { return json{{"ops", {{op, {{"hold", true}}}}}}; };
    struct Case {
        const char* step;
        const char* point;
        json mode;  // the held answer, if any
        TransactionStop::Point stop;
        bool downloading;
        bool commits;  // the server commits the upload before the kill
        bool cancelled = false;
    };
    const Case cases[] = {
        {"authenticate", "answer held", held("authenticate"), TransactionStop::None, false, false},
        {"prepare", "answer held", held("prepare"), TransactionStop::None, false, false},
        {"cancel", "answer held", held("cancel"), TransactionStop::None, false, false, true},
        {"commit", "answer held", held("commit"), TransactionStop::None, false, false},
        {"receipt", "answer held", held("receipt"), TransactionStop::None, false, true},
        {"clear", "records deleted, not committed", json::object(), TransactionStop::Commit, false, true},
        {"download", "answer held", held("download"), TransactionStop::None, true, false},
        {"import", "one of two records added", json::object(), TransactionStop::SecondRecordAdded, true, false},
        {"import", "all records added, not committed", json::object(), TransactionStop::Commit, true, false},
    };
    for (const Case& c : cases) {
        const std::string cell = std::string(c.step) + " / " + c.point;
        peer.setMode(c.mode);
        const std::size_t earlier = peer.operations().size();
        const std::size_t committed = committedUploads();
        device.database.reset();  // no connection crosses the fork
        const std::string state = norv::test::sqlite(databaseFile, ".sha3sum");
        TransactionStop stop{c.stop, device.data / "stopped", {}};
        fs::remove(stop.marker);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            device.database = device.open();
            stop.arm(device.db().connection());
            if (c.downloading) {
                download(device.data / "download.norvbackup");
            } else {
                upload(device.db(), c.cancelled);
            }
            ::_exit(0);
        }
        const bool reached = norv::test::pollUntil(
            [&] {
                if (c.stop != TransactionStop::None) return fs::exists(stop.marker);
                const std::vector<std::string> ops = peer.operations();
                const std::string op = c.mode["ops"].begin().key();
                return std::find(ops.begin() + static_cast<long>(earlier), ops.end(), op) != ops.end();
            },
            std::chrono::seconds(60));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(reached) << cell;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << cell;
        EXPECT_EQ(committedUploads(), committed + (c.commits ? 1 : 0)) << cell;
        peer.setMode({});
        peer.release();

        // Nothing the killed run did reached the records: no half import,
        // nothing cleared.
        EXPECT_EQ(norv::test::sqlite(databaseFile, "PRAGMA integrity_check;"), "ok\n") << cell;
        EXPECT_EQ(uuidsIn(databaseFile), before) << cell;
        EXPECT_EQ(norv::test::sqlite(databaseFile, ".sha3sum"), state) << cell;
        device.database = device.open();  // restarted, and tidied as the start does
        device.db().sweepLeftovers();
        EXPECT_EQ(device.uuids(), before) << cell;
        EXPECT_TRUE(noRecordLost()) << cell;
        EXPECT_EQ(SyncDevice::names(device.data / "media"), "") << cell << ": no staged download is left";
    }
    // The next sync after a restart completes.
    EXPECT_EQ(upload(device.db()), "");
    EXPECT_TRUE(device.uuids().empty());
    EXPECT_TRUE(noRecordLost());
}

}  // namespace

namespace {

// Only the names a download run writes go, the current user's, and only
// while no run holds the data folder.
TEST(StaleDownloads, OnlyTheExactNamesOfTheCurrentUserGo) {
    norv::test::TempDir data;
    const std::string guid = "{8F14E45F-CEEA-467F-A0E6-1F0C3B5D8F2A}";
    struct Case {
        std::string name;
        bool removed;
    };
    std::vector<Case> cases = {
        {"server-download-" + guid + ".norvbackup", true},
        {"server-download-" + guid + ".norvbackup-journal", true},
        {"server-download-" + guid + ".norvbackup-wal", true},
        {"server-download-{notes}.norvbackup.txt", false},
        {"server-download-" + guid + ".norvbackup-keep", false},
        {"server-download-" + guid + ".norvbackup.txt", false},
        {"server-download-{8f14e45f-ceea-467f-a0e6-1f0c3b5d8f2a}.norvbackup", false},
        {"server-download.norvbackup", false},
    };
    for (const Case& c : cases) norv::test::writeFile(data / c.name, "x");
    const std::string theirs = "server-download-{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}.norvbackup";
    if (::geteuid() == 0) {
        norv::test::writeFile(data / theirs, "another user's");
        ASSERT_EQ(::chown((data / theirs).c_str(), 4321, 4321), 0);
        cases.push_back({theirs, false});
    }
    {
        // A download still in use holds the folder: nothing goes.
        const pole::platform::FolderHold running(data.path());
        pole::sync::removeStaleDownloads(data.path());
        for (const Case& c : cases) EXPECT_TRUE(fs::exists(data / c.name)) << c.name;
    }
    pole::sync::removeStaleDownloads(data.path());
    for (const Case& c : cases) EXPECT_EQ(fs::exists(data / c.name), !c.removed) << c.name;
}

}  // namespace
