// Staging the upload backup and checking the server's prepare and receipt
// answers, without a server.
#include "Sync/SyncUpload.h"

#include "Configuration/ConfigurationStore.h"
#include "Configuration/Files.h"
#include "Platform/FolderSweep.h"
#include "SyncDevice.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using norv::test::refusalOf;
using norv::test::SyncDevice;
using pole::sync::Fields;

// Stages upload backups of a small device database and inspects the folders afterwards, then feeds
// hand-made field maps to the checks on the server's answers. The staging tests share a fixture
// with two records, and what a test arranges on disk before calling stageUpload decides whether
// the backup goes through or is refused. The answer tests need no fixture, since those functions
// work on field maps alone. Most refusals are compared word for word, so rewording a message means
// changing it here too.
constexpr year_month_day january7{year(2025), January, day(7)};

// GoogleTest builds a new fixture for each test, so every test starts with exactly the two records
// added below. The record counts read back with sqlite rely on that.
class SyncStagingTest : public ::testing::Test {
protected:
    SyncStagingTest() {
        device.add("P-1");
        device.add("P-2");
    }
    // Covers the ordinary call with the fixture's own database and data folder. Tests that need
    // another database or another path to the folder call stageUpload directly.
    pole::sync::UploadPackage stage(year_month_day date = january7) {
        return pole::sync::stageUpload(device.db(), device.data.path(), date);
    }
    SyncDevice device;
};

TEST_F(SyncStagingTest, TheBackupIsNamedByTheDateAndReplacesOnlyOlderBackups) {
    fs::create_directories(device.backups());
    norv::test::writeFile(device.backups() / "SYNC010224.norvbackup", "old");
    norv::test::writeFile(device.backups() / "notes.txt", "kept");
    // Only the exact lower-case extension marks a file as a backup to replace. This one differs in
    // case alone and must survive just as notes.txt does.
    norv::test::writeFile(device.backups() / "old.NORVBACKUP", "other case: kept");

    const pole::sync::UploadPackage package = stage();
    // The name is built from month, day and two-digit year, so 7 January 2025 gives 010725. The
    // older SYNC010224 is therefore 2 January 2024.
    EXPECT_EQ(package.path, device.backups() / "SYNC010725.norvbackup");
    EXPECT_EQ(SyncDevice::names(device.backups()), "SYNC010725.norvbackup notes.txt old.NORVBACKUP");
    EXPECT_EQ(SyncDevice::names(device.staging()), "") << "the staged file moved out";
    // The file hash must match the file at its final place, after the move, while the record
    // digest is compared with the one the database gives for its records.
    EXPECT_EQ(package.fileSha256, pole::sha256File(package.path));
    EXPECT_EQ(package.recordDigest, device.db().recordDigest());
    // The file is a sound backup of both records, as sqlite3 reads it.
    EXPECT_EQ(norv::test::sqlite(package.path, "PRAGMA integrity_check; SELECT count(*) FROM inspections;"), "ok\n2\n");
    // The mask keeps the nine read, write and execute bits. Equality with owner_all means the
    // owner has all three and group and others have none.
    EXPECT_EQ(fs::status(device.staging()).permissions() & fs::perms::all, fs::perms::owner_all);

    // The same day again: the one file is replaced.
    device.add("P-3");
    const pole::sync::UploadPackage again = stage();
    EXPECT_EQ(again.path, package.path);
    EXPECT_EQ(SyncDevice::names(device.backups()), "SYNC010725.norvbackup notes.txt old.NORVBACKUP");
    // The name is the same as before, so the count tells the two files apart: three records can
    // only come from a newly written backup.
    EXPECT_EQ(norv::test::sqlite(again.path, "SELECT count(*) FROM inspections;"), "3\n");
    EXPECT_EQ(pole::sync::uploadBackupName({year(2031), December, day(31)}), "SYNC123131.norvbackup");
}

// The cases run in order on one device, and each first removes the link the case before it made.
// Without that, an earlier link would still be there and could cause the refusal meant to come
// from the new one.
TEST_F(SyncStagingTest, LinkedFoldersAreRefusedBeforeAnythingIsWritten) {
    norv::test::TempDir elsewhere;
    struct Case {
        const char* what;
        fs::path data;
        std::function<void()> arrange;
    };
    // The link lies inside the data folder and points back at it, so the third case reaches the
    // very same folder. Only the way there differs, and that alone must be refused.
    const fs::path linkedData = device.data / "via-link";
    const Case cases[] = {
        {"backup folder is a link", device.data.path(), [&] { fs::create_directory_symlink(elsewhere.path(), device.backups()); }},
        {"staging folder is a link", device.data.path(),
         [&] {
             // fs::remove deletes the link itself and leaves the folder it points to alone.
             fs::remove(device.backups());
             fs::create_directory_symlink(elsewhere.path(), device.staging());
         }},
        {"data folder reached through a link", linkedData,
         [&] {
             fs::remove(device.staging());
             fs::create_directory_symlink(device.data.path(), linkedData);
         }},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::sync::stageUpload(device.db(), c.data, january7); }),
                  "Sync directory is redirected.")
            << c.what;
        EXPECT_EQ(SyncDevice::names(elsewhere.path()), "") << c.what;
    }
    // Checked through the real path, because in the last case a staging that followed the link
    // would have left its backup here.
    EXPECT_FALSE(fs::exists(device.backups() / "SYNC010725.norvbackup"));
}

TEST_F(SyncStagingTest, AnUnsafeBackupEntryIsRefusedAndNothingInTheFolderChanges) {
    norv::test::TempDir elsewhere;
    norv::test::writeFile(elsewhere / "target.norvbackup", "not ours");
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    // All three entries carry the backup extension, so they fall among the files a staging would
    // replace. The dangling link matters because fs::exists follows links and reports false for
    // it, although the entry is there.
    const Case cases[] = {
        {"a folder", [&] { fs::create_directories(device.backups() / "old.norvbackup"); }},
        {"a link to a file", [&] { fs::create_symlink(elsewhere / "target.norvbackup", device.backups() / "old.norvbackup"); }},
        {"a dangling link", [&] { fs::create_symlink(elsewhere / "gone", device.backups() / "old.norvbackup"); }},
    };
    for (const Case& c : cases) {
        // Each case starts from empty folders. remove_all deletes a link without following it, so
        // the target in the other folder lasts through all the cases.
        fs::remove_all(device.backups());
        fs::remove_all(device.staging());
        fs::create_directories(device.backups());
        norv::test::writeFile(device.backups() / "SYNC010224.norvbackup", "previous");
        c.arrange();
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { stage(); }), "Unsafe sync backup entry.") << c.what;
        EXPECT_EQ(norv::test::readFile(device.backups() / "SYNC010224.norvbackup"), "previous") << c.what;
        EXPECT_EQ(SyncDevice::names(device.backups()), "SYNC010224.norvbackup old.norvbackup") << c.what;
        // The staging folder was removed before this round, so a file found here was written by
        // the refused call. The refusal thus comes after the backup was made, but before the older
        // one is touched.
        EXPECT_EQ(fs::directory_iterator(device.staging())->path().extension(), ".norvbackup")
            << c.what << ": the staged backup stays";
        EXPECT_EQ(norv::test::readFile(elsewhere / "target.norvbackup"), "not ours") << c.what;
    }
}

TEST_F(SyncStagingTest, AFailedBackupKeepsThePreviousOne) {
    // Dated a day earlier, so the surviving file is called SYNC010625 and can't be confused with
    // the one the failing call would have made.
    stage({year(2025), January, day(6)});
    device.database.reset();
    // The database is gone from under the store: the backup fails.
    std::unique_ptr<pole::Database> reopened = device.open();
    norv::test::sqlite(device.data / "inspections.sqlite3", "DROP TABLE inspections;");
    // Any error will do, so the text is left open. The folder listing below is the real check.
    EXPECT_NE(refusalOf<std::runtime_error>([&] { pole::sync::stageUpload(*reopened, device.data.path(), january7); }),
              "(no error)");
    EXPECT_EQ(SyncDevice::names(device.backups()), "SYNC010625.norvbackup");
}

// What a staging killed in its write leaves in "sync-staging" goes with the
// next staging; a staging still under way in another process keeps its
// files, and so do names no staging gives.
TEST_F(SyncStagingTest, TheNextStagingRemovesWhatKilledOnesLeft) {
    const fs::path staging = device.data / "sync-staging";
    // Lists only the names isStagedUploadName accepts. Of the five files written below it counts
    // three, and the two personal ones have to be checked by name.
    const auto staged = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(staging))
            if (pole::sync::isStagedUploadName(entry.path().filename().string()))
                found.push_back(entry.path().filename().string());
        return found;
    };
    // What a killed staging leaves: the staged file and its writer's temporary
    // with its journal.
    fs::create_directories(staging);
    for (const char* name : {"SYNC-{8F14E45F-CEEA-467F-A0E6-1F0C3B5D8F2A}.norvbackup",
                             "SYNC-{8F14E45F-CEEA-467F-A0E6-1F0C3B5D8F2A}-{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}.norvbackup",
                             "SYNC-{8F14E45F-CEEA-467F-A0E6-1F0C3B5D8F2A}-{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}.norvbackup-journal"})
        norv::test::writeFile(staging / name, "partial");
    ASSERT_EQ(staged().size(), 3u);
    norv::test::writeFile(staging / "SYNC-notes.norvbackup", "a person's");
    norv::test::writeFile(staging / "SYNC010725.norvbackup", "a person's");
    {
        // Another staging under way holds the folder: nothing goes.
        const pole::platform::FolderHold live(staging);
        // This staging still succeeds. Its own file moves out to the backups folder, so the three
        // names counted next are the old leftovers.
        stage();
        EXPECT_EQ(staged().size(), 3u) << "nothing is swept while another staging writes";
    }
    // The hold ended with the block above, so this call is free to sweep.
    stage();
    EXPECT_TRUE(staged().empty());
    EXPECT_TRUE(fs::exists(staging / "SYNC-notes.norvbackup"));
    EXPECT_TRUE(fs::exists(staging / "SYNC010725.norvbackup"));

    // A staged name has one braced identifier or two, and may end in an SQLite side-file suffix
    // such as -journal or -wal.
    for (const char* name : {"SYNC-{8F14E45F-CEEA-467F-A0E6-1F0C3B5D8F2A}.norvbackup",
                             "SYNC-{8F14E45F-CEEA-467F-A0E6-1F0C3B5D8F2A}.norvbackup-journal",
                             "SYNC-{8F14E45F-CEEA-467F-A0E6-1F0C3B5D8F2A}-{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}.norvbackup-wal"})
        EXPECT_TRUE(pole::sync::isStagedUploadName(name)) << name;
    // Each name misses by one thing: no identifier, an extra ending, a second part that isn't a
    // braced identifier, or the dated form used for finished backups.
    for (const char* name : {"SYNC.norvbackup", "SYNC-{8F14E45F-CEEA-467F-A0E6-1F0C3B5D8F2A}.norvbackup.bak",
                             "SYNC-{8F14E45F-CEEA-467F-A0E6-1F0C3B5D8F2A}-x.norvbackup", "SYNC010725.norvbackup"})
        EXPECT_FALSE(pole::sync::isStagedUploadName(name)) << name;
}

TEST(SyncAnswers, ThePrepareAnswerIsCheckedAndItsConflictsRead) {
    const std::string hash = pole::sha256Hex(pole::config::bytesOf("backup"));
    // The part after "conflict:" becomes the key, so "conflict:B2" is stored as B2 and a bare
    // "conflict:" under the empty key. "conflicts" has no colon and is passed over. The commit
    // fields keep only digest and id.
    const pole::sync::PreparedUpload prepared = pole::sync::verifyPrepared(
        {{"digest", hash}, {"id", "u-7"}, {"conflict:B2", "P-2"}, {"conflict:A1", "P-1"}, {"conflict:", "bare"},
         {"conflicts", "ignored"}, {"other", "ignored"}},
        hash);
    EXPECT_EQ(prepared.commit, (Fields{{"digest", hash}, {"id", "u-7"}}));
    EXPECT_EQ(prepared.conflicts, (std::map<std::string, std::string>{{"", "bare"}, {"A1", "P-1"}, {"B2", "P-2"}}));

    // The same digest in capitals. The comparison is by character, so it counts as a different
    // hash.
    std::string upper = hash;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        Fields answer;
        std::string failure;
    };
    // The 63-character and 65-character digests show that neither a shortened hash nor one with
    // something appended passes as a match.
    const Case cases[] = {
        {{{"id", "u-7"}}, "Missing sync field: digest"},
        {{{"digest", hash}}, "Missing sync field: id"},
        {{{"digest", hash.substr(0, 63)}, {"id", "u"}}, "Uploaded backup hash does not match. Device records retained."},
        {{{"digest", hash + "0"}, {"id", "u"}}, "Uploaded backup hash does not match. Device records retained."},
        {{{"digest", upper}, {"id", "u"}}, "Uploaded backup hash does not match. Device records retained."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::sync::verifyPrepared(c.answer, hash); }), c.failure);
    }

    Fields commit = prepared.commit;
    pole::sync::setDecision(commit, "A1", true);
    pole::sync::setDecision(commit, "B2", true);
    // A later decision for the same key overwrites the earlier one, so B2 ends as "skip".
    pole::sync::setDecision(commit, "B2", false);
    EXPECT_EQ(commit, (Fields{{"decision:A1", "replace"}, {"decision:B2", "skip"}, {"digest", hash}, {"id", "u-7"}}));
}

TEST(SyncAnswers, OnlyAFullMatchIsAVerifiedReceipt) {
    const Fields good = {{"status", "verified"}, {"id", "u-7"}, {"digest", "ab12"}};
    EXPECT_TRUE(pole::sync::isVerifiedReceipt(good, "u-7", "ab12"));
    struct Case {
        const char* what;
        std::string key;
        std::optional<std::string> value;
    };
    // Each case spoils one field of the good receipt, and nullopt removes the field altogether.
    // "u-77" begins with the expected "u-7", so a comparison by prefix would wrongly pass it.
    const Case cases[] = {
        {"status Verified", "status", "Verified"}, {"status pending", "status", "pending"},
        {"no status", "status", std::nullopt},      {"other id", "id", "u-8"},
        {"longer id", "id", "u-77"},                {"no id", "id", std::nullopt},
        {"no digest", "digest", std::nullopt},      {"other digest", "digest", "ab13"},
        {"upper-case digest", "digest", "AB12"},
    };
    for (const Case& c : cases) {
        Fields receipt = good;
        if (c.value) {
            receipt[c.key] = *c.value;
        } else {
            receipt.erase(c.key);
        }
        EXPECT_FALSE(pole::sync::isVerifiedReceipt(receipt, "u-7", "ab12")) << c.what;
    }
}

}  // namespace
