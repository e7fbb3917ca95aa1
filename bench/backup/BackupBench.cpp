// Times a backup and a restore of 50,000 records naming 1,000 photo files of
// 200 KB, each beside outside tools doing the same work on the same data:
//   backup:  sqlite3 ".backup", "cp -r" of the media folder, then a flush;
//   restore: sqlite3 ".restore" of a photo-less copy into a copy of the live
//            database, removing its old media, "cp -r" of the backup's
//            media, then a flush.
// Each baseline is timed with both flushes: one "sync -f" of the file system
// (syncfs), and an fsync of every file written and of its folder. The
// program flushes each file it writes (the backup file; each restored media
// file, its folder and the database), so the goals are against the
// fsync-per-file baselines: backup and restore at most 2 times. The program's
// calls are Database::createBackup (the file menu's backup) and
// Database::restoreBackup (the file menu's restore). The restore returns once
// the restored records are durable and its old media are set aside; their
// removal goes on in the background, and is waited for (untimed, reported
// apart) before anything else is timed. Product and baselines run in turns,
// three rounds; each figure is the median.
//
// usage: bench_backup [work folder]   (default: a new folder under $TMPDIR)

#include "BenchSupport.h"
#include "Records/Database.h"
#include "Records/Statement.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int recordCount = 50000;
constexpr int photoCount = 1000;
constexpr std::size_t photoBytes = 200 * 1024;

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string shellWord(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

void fsyncPath(const std::filesystem::path& path, int flags) {
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0 || ::fsync(descriptor) != 0) throw std::runtime_error("cannot flush " + path.string());
    ::close(descriptor);
}

// An fsync of every file named, then of their folders.
void fsyncEach(const std::vector<std::filesystem::path>& files, const std::vector<std::filesystem::path>& folders) {
    for (const auto& file : files) fsyncPath(file, O_RDONLY);
    for (const auto& folder : folders) fsyncPath(folder, O_RDONLY | O_DIRECTORY);
}

// Waits until no former media set aside by a restore are left in `data`.
void awaitRemovalOf(const std::filesystem::path& data) {
    const auto aside = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(data))
            if (entry.path().filename().string().starts_with("media-removed-")) return true;
        return false;
    };
    while (aside()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

// One flush of the file system holding `path`, or an fsync per file.
enum class Flush { FileSystem, EachFile };

void makeData(const std::filesystem::path& folder) {
    const auto media = folder / "media";
    norv::bench::writePhotoFiles(media, photoCount, photoBytes);
    pole::Database database(folder / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    pole::SavepointGuard guard(database.connection());
    pole::Statement insert(database.connection(),
                           "INSERT INTO inspections(uuid,created_local,customer,pole_number,species,notes,photo1) "
                           "VALUES(?,'2024-03-01T08:00:00.000','Co',?,'SP','bench record',?)");
    for (int i = 0; i < recordCount; ++i) {
        insert.bindText(1, fmt::format("{{00000000-0000-4000-8000-{:012}}}", i));
        insert.bindText(2, fmt::format("P{}", i));
        insert.bindText(3, (media / fmt::format("photo-{}.jpg", i % photoCount)).string());
        insert.stepDone();
        sqlite3_reset(insert.handle());
    }
    guard.release();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::filesystem::path work = norv::bench::workFolder(argc, argv);
        const auto data = work / "data";
        makeData(data);

        // A second data folder for the restore baseline, so both restores
        // start from the same state.
        const auto other = work / "other";
        run("cp -r " + shellWord(data) + " " + shellWord(other));
        run("sync");

        const auto copy = work / "copy.sqlite3";
        const auto copyMedia = work / "copy-media";
        const auto backupBaseline = [&](Flush flush) {
            return norv::bench::seconds([&] {
                std::filesystem::remove(copy);
                std::filesystem::remove_all(copyMedia);
                run("sqlite3 " + shellWord(data / "inspections.sqlite3") + " " +
                    shellWord(".backup " + copy.string()));
                run("cp -r " + shellWord(data / "media") + " " + shellWord(copyMedia));
                if (flush == Flush::FileSystem) {
                    run("sync -f " + shellWord(copy));
                } else {
                    auto files = filesIn(copyMedia);
                    files.push_back(copy);
                    fsyncEach(files, {copyMedia, work});
                }
            });
        };
        const auto restoreBaseline = [&](Flush flush) {
            return norv::bench::seconds([&] {
                run("sqlite3 " + shellWord(other / "inspections.sqlite3") + " " +
                    shellWord(".restore " + copy.string()));
                run("rm -rf " + shellWord(other / "media"));
                run("cp -r " + shellWord(copyMedia) + " " + shellWord(other / "media"));
                if (flush == Flush::FileSystem) {
                    run("sync -f " + shellWord(other / "inspections.sqlite3"));
                } else {
                    auto files = filesIn(other / "media");
                    files.push_back(other / "inspections.sqlite3");
                    fsyncEach(files, {other / "media", other});
                }
            });
        };

        pole::Database database(data / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
        const auto backupFile = work / "bench.norvbackup";
        std::vector<double> backupSyncfs, backupFsync, backups, restoreSyncfs, restoreFsync, restores, removals;
        for (int round = 0; round < 3; ++round) {
            backupSyncfs.push_back(backupBaseline(Flush::FileSystem));
            backupFsync.push_back(backupBaseline(Flush::EachFile));
            std::filesystem::remove(backupFile);
            backups.push_back(norv::bench::seconds([&] { database.createBackup(backupFile); }));
            restoreSyncfs.push_back(restoreBaseline(Flush::FileSystem));
            restoreFsync.push_back(restoreBaseline(Flush::EachFile));
            restores.push_back(norv::bench::seconds([&] { database.restoreBackup(backupFile, data); }));
            removals.push_back(norv::bench::seconds([&] { awaitRemovalOf(data); }));
        }
        using norv::bench::median;
        const double backup = median(backups), restore = median(restores);
        const double backupBySyncfs = median(backupSyncfs), backupByFsync = median(backupFsync);
        const double restoreBySyncfs = median(restoreSyncfs), restoreByFsync = median(restoreFsync);

        std::cout << fmt::format("records {}, photo files {} of {} KB; median of 3 rounds\n", recordCount, photoCount,
                                 photoBytes / 1024)
                  << fmt::format("sqlite3 .backup + cp -r media + sync -f:             {:.2f} s\n", backupBySyncfs)
                  << fmt::format("sqlite3 .backup + cp -r media + fsync per file:      {:.2f} s\n", backupByFsync)
                  << fmt::format("createBackup:                                        {:.2f} s ({:.2f}x sync -f, "
                                 "{:.2f}x fsync per file)\n",
                                 backup, backup / backupBySyncfs, backup / backupByFsync)
                  << fmt::format("sqlite3 .restore + rm + cp -r media + sync -f:        {:.2f} s\n", restoreBySyncfs)
                  << fmt::format("sqlite3 .restore + rm + cp -r media + fsync per file: {:.2f} s\n", restoreByFsync)
                  << fmt::format("restoreBackup:                                       {:.2f} s ({:.2f}x sync -f, "
                                 "{:.2f}x fsync per file)\n",
                                 restore, restore / restoreBySyncfs, restore / restoreByFsync)
                  << fmt::format("  old media removed in the background, after it:   {:.2f} s\n", median(removals))
                  << std::flush;
        norv::bench::printGoal("backup / (.backup + cp -r + fsync per file)", backup / backupByFsync, true, 2.0);
        norv::bench::printGoal("restore / (.restore + cp -r + fsync per file)", restore / restoreByFsync, true, 2.0);
        if (argc <= 1) std::filesystem::remove_all(work);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
