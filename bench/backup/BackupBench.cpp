// Times a backup and a restore of 50,000 records naming 1,000 photo files of
// 200 KB, beside the sqlite3 tool's ".backup" plus "cp -r" of the media
// folder on the same data.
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

        const auto baseline = norv::bench::seconds([&] {
            run("sqlite3 " + shellWord(data / "inspections.sqlite3") + " " +
                shellWord(".backup " + (work / "copy.sqlite3").string()));
            run("cp -r " + shellWord(data / "media") + " " + shellWord(work / "copy-media"));
        });
        pole::Database database(data / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
        const auto backupFile = work / "bench.norvbackup";
        const auto backup = norv::bench::seconds([&] { database.createBackup(backupFile); });
        const auto restore = norv::bench::seconds([&] { database.restoreBackup(backupFile, data); });

        std::cout << fmt::format("records {}, photo files {} of {} KB\n", recordCount, photoCount, photoBytes / 1024)
                  << fmt::format("sqlite3 .backup + cp -r media: {:.2f} s\n", baseline)
                  << fmt::format("createBackup:                  {:.2f} s ({:.2f}x)\n", backup, backup / baseline)
                  << fmt::format("restoreBackup:                 {:.2f} s ({:.2f}x)\n", restore, restore / baseline);
        if (argc <= 1) std::filesystem::remove_all(work);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
