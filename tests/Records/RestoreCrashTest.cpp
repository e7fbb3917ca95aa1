/*
 * Kills a child process with SIGKILL while it restores a backup, then checks from the parent what
 * is left on disk. The first test kills from outside after varying delays and accepts the former
 * records or the new ones, but no mixture. The second passes the database a folder removal that
 * kills its own process partway, then runs the start-up sweep to finish the work. Both restore the
 * backup built by largeBackup, whose record uuids start with "new-" so that they can be told from
 * the former ones.
 */
#include "BackupTestSupport.h"
#include "Configuration/Files.h"
#include "Platform/FolderRemoval.h"
#include "Records/Database.h"
#include "Records/Leftovers.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>
#include <thread>

namespace {

using norv::test::sqlite;
using norv::test::zone;

// A backup of 300 records naming 30 photo files of 100 KB.
std::filesystem::path largeBackup(const norv::test::TempDir& dir) {
    const auto database = norv::test::newDatabaseFile(dir);
    std::filesystem::create_directories(dir / "media");
    // File i is filled with byte value i, so a reader can later tell a whole photo from one that
    // is cut short or mixed.
    for (int i = 0; i < 30; ++i)
        norv::test::writeFile(dir / "media" / fmt::format("f{}.jpg", i), std::string(100 * 1024, static_cast<char>(i)));
    // The records share the photos, ten to each file, as i%30 runs through 0 to 29: records 30 and
    // 60 both name f0.jpg.
    sqlite(database, fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                                 "INSERT INTO inspections(uuid,created_local,customer,pole_number,photo1) "
                                 "SELECT 'new-'||i,'t','Co','N'||i,'{}/f'||(i%30)||'.jpg' FROM n",
                                 (dir / "media").string()));
    const auto backup = dir / "large.norvbackup";
    // The temporary Database is destroyed at the end of this statement, so the source is closed
    // before the backup is used.
    pole::Database(database, "Pat", zone, false).createBackup(backup);
    return backup;
}

// A restore killed at any moment leaves the live database sound, holding
// either all of its former records or all of the backup's.
TEST(RestoreCrash, AKilledRestoreLeavesTheOldOrTheNewRecords) {
    norv::test::TempDir source;
    const auto backup = largeBackup(source);
    norv::test::LiveFolder live;
    // Each round starts from this copy, because a restore that succeeded would have replaced the
    // former records for the rounds after it.
    const auto pristine = live.dir / "pristine.sqlite3";
    std::filesystem::copy_file(live.database, pristine);

    int oldOutcomes = 0;
    int newOutcomes = 0;
    // Doubling delays spread the kill from right after the fork to well into the restore or past
    // its end. Where it lands depends on the machine, so both outcomes are accepted in every
    // round.
    for (const int delayMs : {0, 2, 5, 10, 20, 40, 80, 160, 320, 640}) {
        SCOPED_TRACE(delayMs);
        // A killed round can leave a journal beside the database, and SQLite could apply it to the
        // fresh copy. The old database has to go as well, since copy_file fails when its target
        // exists.
        pole::removeFileAndSidecars(live.database);
        std::filesystem::copy_file(pristine, live.database);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child must leave through _exit. Returning or throwing into the test would run the
        // parent's remaining tests and clean-up a second time, including the removal of the
        // temporary folders the parent still needs.
        if (child == 0) {
            try {
                pole::Database database(live.database, "Pat", zone, false);
                database.restoreBackup(backup, live.dir.path());
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // If the child has already finished, it keeps its process id until waitpid collects it, so
        // the signal can't reach another process.
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child got to the end before the kill, so its restore must have worked; code 1 means
        // it threw.
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
        }

        pole::Database database(live.database, "Pat", zone, false);
        EXPECT_EQ(database.integrityCheck(), "ok");
        // The live folder starts with three records, none of them "new-", so the sound results are
        // 3|0 and 300|300. A merge would give 303|300, and a partial restore some other pair.
        const auto counts = sqlite(live.database, "SELECT count(*), count(*) FILTER (WHERE uuid LIKE 'new-%') "
                                                  "FROM inspections");
        EXPECT_TRUE(counts == "3|0\n" || counts == "300|300\n") << counts;
        oldOutcomes += counts == "3|0\n";
        newOutcomes += counts == "300|300\n";
    }
    std::cout << "old records kept " << oldOutcomes << " times, new records " << newOutcomes << " times\n";
}

// Removes a few files of the folder, then dies as a killed program would.
class KilledRemoval : public pole::platform::FolderRemoval {
public:
    // Must run only in a forked child, since it kills the process it is called in. The counter
    // drops for regular files alone, so at most three files go, however many folders are met.
    void removeAll(const std::filesystem::path& folder) override {
        int left = 3;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && left-- > 0) std::filesystem::remove(entry.path());
        ::kill(::getpid(), SIGKILL);
    }
};

// A program killed while it removes the media the restored records replaced
// keeps the new records with their media whole; the start-up sweep of the
// data folder finishes the removal.
TEST(RestoreCrash, AKillDuringTheRemovalOfTheFormerMediaIsFinishedByTheSweep) {
    norv::test::TempDir source;
    const auto backup = largeBackup(source);
    norv::test::LiveFolder live;
    // Twenty files in folders of their own outnumber the three that KilledRemoval takes, so at
    // least 17 are left for the sweep.
    for (int i = 0; i < 20; ++i) {
        std::filesystem::create_directory(live.media / std::to_string(i));
        norv::test::writeFile(live.media / std::to_string(i) / "drawing-a.bmp", "former drawing");
    }

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            pole::Database database(live.database, "Pat", zone, false, std::make_shared<KilledRemoval>());
            database.restoreBackup(backup, live.dir.path());
        } catch (...) {
            _exit(1);
        }
        _exit(0);  // the database's end waits for the removal, which dies first
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The signal proves that the removal was reached. A normal exit would mean that it never ran
    // or, with code 1, that the restore threw.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    // Run before and after the sweep. It returns the listing of the media folder, so the two
    // results can be compared to show that the sweep left the restored media alone.
    const auto restoredMedia = [&] {
        EXPECT_EQ(sqlite(live.database, "SELECT count(*), count(*) FILTER (WHERE uuid LIKE 'new-%') FROM inspections"),
                  "300|300\n");
        const auto photos = sqlite(live.database, "SELECT DISTINCT photo1 FROM inspections ORDER BY 1");
        std::istringstream lines(photos);
        int files = 0;
        for (std::string line; std::getline(lines, line); ++files) {
            const std::filesystem::path photo = line;
            // A restored photo lies one folder below the live media folder, so its path must have
            // been changed from the source folder's path stored in the backup.
            EXPECT_EQ(photo.parent_path().parent_path(), live.media) << photo;
            // One of the backup's photos, whole: 100 KB of one byte value.
            const auto content = norv::test::readFile(photo);
            EXPECT_TRUE(content.size() == 100u * 1024 && content == std::string(content.size(), content[0]) &&
                        content[0] >= 0 && content[0] < 30)
                << photo;
        }
        EXPECT_EQ(files, 30);
        return norv::test::listing(live.media);
    };
    const std::string media = restoredMedia();
    // The first newline is also the last character, so the listing has a single entry and the
    // former folders 0 to 19 are gone from it.
    EXPECT_TRUE(media.starts_with("restored-{") && media.find('\n') == media.size() - 1) << media;
    const auto aside = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(live.dir.path()))
            if (entry.path().filename().string().starts_with("media-removed-")) found.push_back(entry.path().filename());
        return found;
    };
    // The former media were moved aside as one folder before any file was removed. This has to be
    // checked before the sweep, which clears that folder away.
    ASSERT_EQ(aside().size(), 1u) << "the removal was cut short";

    pole::sweepDataFolderTemporaries(live.dir.path());
    EXPECT_TRUE(aside().empty());
    EXPECT_EQ(restoredMedia(), media);
    pole::Database database(live.database, "Pat", zone, false);
    EXPECT_EQ(database.integrityCheck(), "ok");
}

}  // namespace
