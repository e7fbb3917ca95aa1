// The steps of a sync against the test peer, with a fault at every step:
// afterwards every record is still on the device, or the device is empty
// and the server holds a committed upload that carries every record.
#include "Sync/SyncSteps.h"

#include "Configuration/ConfigurationStore.h"
#include "Configuration/Files.h"
#include "Configuration/Folders.h"
#include "Platform/CurlHttpsTransport.h"
#include "Sync/SyncTransport.h"
#include "SyncDevice.h"
#include "SyncPeer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>
#include <sstream>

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

// The UUIDs of a backup file, read by sqlite3.
std::set<std::string> uuidsIn(const fs::path& backup) {
    std::set<std::string> found;
    std::istringstream lines(norv::test::sqlite(backup, "SELECT uuid FROM inspections;"));
    for (std::string line; std::getline(lines, line);) found.insert(line);
    return found;
}

class SyncStepsTest : public ::testing::Test {
protected:
    SyncStepsTest() {
        pole::setDataDirectoryOverride(device.data.path());
        norv::test::writeFile(device.data / "sync.ini", peer.syncIni());
        for (const char* pole : {"P-1", "P-2", "P-3"}) device.add(pole);
        before = device.uuids();
    }
    ~SyncStepsTest() override { pole::setDataDirectoryOverride({}); }

    // The whole upload; the failure's text, empty on success.
    std::string upload(pole::Database& database) {
        try {
            const pole::SyncSettings server = pole::sync::checkCredentials(transport, device.data.path(), crew);
            const pole::sync::UploadInProgress upload =
                pole::sync::prepareUpload(transport, server, database, device.data.path(), "Pat Lee");
            pole::sync::commitUpload(transport, server, database, upload);
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }
    std::string download(const fs::path& target) {
        try {
            pole::SyncSettings server = pole::sync::checkCredentials(transport, device.data.path(), crew);
            std::string pin = "4821";
            pole::sync::downloadBackup(transport, server, "CREWONE", pin, target);
            pole::sync::applyDownload(device.db(), target, device.data.path(), {}, true, device.db().recordDigest());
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

    norv::test::ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    SyncDevice device;
    SyncPeer peer;
    pole::platform::CurlHttpsTransport transport{SyncPeer::caFile()};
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
    };
    const Case cases[] = {
        {"authenticate", "dropped", {{"ops", {{"authenticate", dropped}}}}, "Sync HTTPS response failed: [0-9]+", false},
        {"authenticate", "server error", {{"ops", {{"authenticate", serverError}}}}, "Server fault.", false},
        {"prepare", "dropped mid-upload", {{"ops", {{"prepare", {{"drop", "mid-upload"}}}}}},
         "Sync upload was interrupted. Records retained.|Sync HTTPS response failed: .*", false},
        {"prepare", "dropped", {{"ops", {{"prepare", dropped}}}}, "Sync HTTPS response failed: [0-9]+", false},
        {"prepare", "server error", {{"ops", {{"prepare", serverError}}}}, "Server fault.", false},
        {"prepare", "wrong hash", {{"ops", {{"prepare", {{"digest", hashOfNothing}}}}}},
         "Uploaded backup hash does not match. Device records retained.", false},
        {"commit", "dropped before it took effect", {{"ops", {{"commit", dropped}}}}, "Sync HTTPS response failed: [0-9]+", false},
        {"commit", "dropped after it took effect", {{"ops", {{"commit", {{"drop", "after-store"}}}}}}, "", true},
        {"commit", "server error", {{"ops", {{"commit", serverError}}}}, "Server fault.", false},
        {"receipt", "dropped", {{"ops", {{"receipt", dropped}}}}, "Sync HTTPS response failed: [0-9]+", false},
        {"receipt", "server error", {{"ops", {{"receipt", serverError}}}}, "Server fault.", false},
        {"receipt", "wrong hash", {{"ops", {{"receipt", {{"receipt", {{"digest", hashOfNothing}}}}}}}},
         "Server receipt could not be verified. Device records retained.", false},
        {"receipt", "status Verified", {{"ops", {{"receipt", {{"receipt", {{"status", "Verified"}}}}}}}},
         "Server receipt could not be verified. Device records retained.", false},
    };
    for (const Case& c : cases) {
        const std::string cell = std::string(c.step) + " / " + c.fault;
        peer.setMode(c.mode);
        const std::string failure = upload(device.db());
        EXPECT_TRUE(std::regex_match(failure, std::regex(c.failure))) << cell << ": " << failure;
        EXPECT_EQ(device.uuids().empty(), c.cleared) << cell;
        EXPECT_TRUE(noRecordLost()) << cell;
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
    // The server holds another device's records.
    SyncDevice other;
    other.add("S-1");
    other.add("S-2");
    other.db().prepareSyncUpload(other.data / "server.norvbackup");
    peer.setDownload(norv::test::readFile(other.data / "server.norvbackup"));
    struct Case {
        const char* step;
        const char* fault;
        json mode;
        std::string failure;
    };
    const Case cases[] = {
        {"authenticate", "dropped", {{"ops", {{"authenticate", dropped}}}}, "Sync HTTPS response failed"},
        {"authenticate", "server error", {{"ops", {{"authenticate", serverError}}}}, "Server fault."},
        {"download", "dropped", {{"ops", {{"download", dropped}}}}, "Sync HTTPS response failed"},
        {"download", "cut short", {{"ops", {{"download", {{"truncate", true}}}}}}, "Sync download interrupted. No records changed."},
        {"download", "server error", {{"ops", {{"download", serverError}}}}, "Server fault."},
        {"download", "wrong hash", {{"ops", {{"download", {{"sha256", hashOfNothing}}}}}},
         "Downloaded backup hash did not match. No records changed."},
    };
    for (const Case& c : cases) {
        const std::string cell = std::string(c.step) + " / " + c.fault;
        peer.setMode(c.mode);
        const std::string failure = download(device.data / "download.norvbackup");
        EXPECT_TRUE(failure.starts_with(c.failure)) << cell << ": " << failure;
        EXPECT_EQ(device.uuids(), before) << cell;
    }
    // Without a fault the download replaces the records.
    peer.setMode({});
    EXPECT_EQ(download(device.data / "download.norvbackup"), "");
    EXPECT_EQ(device.poles(), (std::set<std::string>{"S-1", "S-2"}));
}

// The program is killed while the server holds the answer of one step, and
// started again: the records are all still there, and the next sync
// uploads and clears them. Killed while the receipt is held, the commit has
// already taken effect: that is the kill between commit and clear.
TEST_F(SyncStepsTest, KilledAtAnyStepThenRestartedLosesNoRecord) {
    for (const std::string held : {"authenticate", "prepare", "commit", "receipt", "download"}) {
        peer.setMode({{"ops", {{held, {{"hold", true}}}}}});
        const std::size_t earlier = peer.operations().size();
        device.database.reset();  // no connection crosses the fork
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            device.database = device.open();
            if (held == "download") {
                download(device.data / "download.norvbackup");
            } else {
                upload(device.db());
            }
            ::_exit(0);
        }
        const bool reached = norv::test::pollUntil(
            [&] {
                const std::vector<std::string> ops = peer.operations();
                return std::find(ops.begin() + static_cast<long>(earlier), ops.end(), held) != ops.end();
            },
            std::chrono::seconds(60));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(reached) << held;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << held;
        if (held != "download") {
            EXPECT_EQ(peer.state().value("committed", json::object()).empty(), held != "receipt") << held;
        }
        peer.setMode({});
        peer.release();

        device.database = device.open();  // restarted
        EXPECT_EQ(device.uuids(), before) << held;
        EXPECT_TRUE(noRecordLost()) << held;
    }
    // The next sync after a restart completes.
    EXPECT_EQ(upload(device.db()), "");
    EXPECT_TRUE(device.uuids().empty());
    EXPECT_TRUE(noRecordLost());
}

}  // namespace
