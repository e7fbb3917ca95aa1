// Times a backup and a restore of 50,000 records naming 1,000 photo files of
// 200 KB, each beside outside tools doing the same work on the same data:
//   backup:  sqlite3 ".backup", "cp -r" of the media folder, "sync -f";
//   restore: sqlite3 ".restore" into a copy of the live database, removing
//            its old media, "cp -r" of the backup's media, "sync -f".
//
// usage: bench_backup [work folder]   (default: a new folder under $TMPDIR)

#include "BenchSupport.h"
#include "Records/Database.h"
#include "Records/Statement.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int recordCount = 50000;
constexpr int photoCount = 1000;
constexpr std::size_t photoBytes = 200 * 1024;

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string shellWord(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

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
        const auto baseline = norv::bench::seconds([&] {
            run("sqlite3 " + shellWord(data / "inspections.sqlite3") + " " + shellWord(".backup " + copy.string()));
            run("cp -r " + shellWord(data / "media") + " " + shellWord(copyMedia));
            run("sync -f " + shellWord(copy));
        });
        pole::Database database(data / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
        const auto backupFile = work / "bench.norvbackup";
        const auto backup = norv::bench::seconds([&] { database.createBackup(backupFile); });

        const auto restoreBaseline = norv::bench::seconds([&] {
            run("sqlite3 " + shellWord(other / "inspections.sqlite3") + " " + shellWord(".restore " + copy.string()));
            run("rm -rf " + shellWord(other / "media"));
            run("cp -r " + shellWord(copyMedia) + " " + shellWord(other / "media"));
            run("sync -f " + shellWord(other / "inspections.sqlite3"));
        });
        const auto restore = norv::bench::seconds([&] { database.restoreBackup(backupFile, data); });

        std::cout << fmt::format("records {}, photo files {} of {} KB\n", recordCount, photoCount, photoBytes / 1024)
                  << fmt::format("sqlite3 .backup + cp -r media + sync -f:           {:.2f} s\n", baseline)
                  << fmt::format("createBackup:                                      {:.2f} s ({:.2f}x)\n", backup,
                                 backup / baseline)
                  << fmt::format("sqlite3 .restore + rm media + cp -r media + sync -f: {:.2f} s\n", restoreBaseline)
                  << fmt::format("restoreBackup:                                     {:.2f} s ({:.2f}x)\n", restore,
                                 restore / restoreBaseline);
        if (argc <= 1) std::filesystem::remove_all(work);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
