// Times the record digest of 50,000 records, 1,000 of which name a photo file
// of 200 KB, as a sync upload works it out (an UploadSnapshot taken and its
// recordDigest, the snapshot the upload's backup is then taken from; the
// sync screen's upload runs them through Database::prepareSyncUpload),
// beside "openssl dgst -sha256" (the libcrypto the store uses) over
// the database file and the photo files, with as many openssl processes at
// once as the digest may use threads (the processors this process may run
// on). The two run in turns, seven rounds, so that a round slowed by other
// work on the machine (the first one after the data is written, say) does
// not decide the figure; each figure is the median. The goal is at most 1.5
// times. The digest alone, outside any snapshot (as the check after a
// restore or an import runs it), is shown for comparison.
//
// usage: bench_digest [work folder [--once]]   (default: a new folder under $TMPDIR)
//
// With --once it works out the digest once and prints only the digest, for
// a profiler to count one digest; data left in the folder by an earlier
// run is reused.

#include "BenchSupport.h"
#include "Records/BackupStore.h"
#include "Records/Database.h"
#include "Records/Statement.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int recordCount = 50000;
constexpr int photoCount = 1000;
constexpr std::size_t photoBytes = 200 * 1024;

void makeData(const std::filesystem::path& folder) {
    const auto media = folder / "media";
    norv::bench::writePhotoFiles(media, photoCount, photoBytes);
    pole::Database database(folder / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    pole::SavepointGuard guard(database.connection());
    pole::Statement insert(database.connection(),
                           "INSERT INTO inspections(uuid,created_local,customer,pole_number,species,notes,latitude,"
                           "longitude,ext_float_1,photo1) "
                           "VALUES(?,'2024-03-01T08:00:00.000','Co',?,'SP','bench record',45.1,-122.7,0.1,?)");
    for (int i = 0; i < recordCount; ++i) {
        insert.bindText(1, fmt::format("{{00000000-0000-4000-8000-{:012}}}", i));
        insert.bindText(2, fmt::format("P{}", i));
        if (i < photoCount)
            insert.bindText(3, (media / fmt::format("photo-{}.jpg", i)).string());
        else
            insert.bindNull(3);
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
        const bool once = argc > 2 && std::string_view(argv[2]) == "--once";
        if (!once || !std::filesystem::exists(data / "inspections.sqlite3")) makeData(data);
        if (once) {
            pole::Database database(data / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
            pole::UploadSnapshot snapshot(database);
            std::cout << snapshot.recordDigest() << "\n";
            return 0;
        }

        // The database file first, then the photos, shared out in equal runs
        // over one openssl process per allowed processor.
        const int processes = norv::bench::allowedProcessors();
        const int perProcess = (photoCount + 1 + processes - 1) / processes;
        const auto command = fmt::format(
            "{{ printf '%s\\0' '{}'; printf '%s\\0' '{}'/*.jpg; }} | xargs -0 -P {} -n {} openssl dgst -sha256 > /dev/null",
            (data / "inspections.sqlite3").string(), (data / "media").string(), processes, perProcess);
        pole::Database database(data / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
        std::string digest, alone;
        std::vector<double> baselines, digests, digestsAlone;
        for (int round = 0; round < 7; ++round) {
            baselines.push_back(norv::bench::seconds([&] {
                if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
            }));
            // Taking the snapshot (which opens the digest's readers) is timed
            // with the digest; ending it is not.
            {
                std::optional<pole::UploadSnapshot> snapshot;
                digests.push_back(norv::bench::seconds([&] {
                    snapshot.emplace(database);
                    digest = snapshot->recordDigest();
                }));
                snapshot->release();
            }
            digestsAlone.push_back(norv::bench::seconds([&] { alone = database.recordDigest(); }));
        }
        if (alone != digest) throw std::runtime_error("the digest in the upload's snapshot differs");
        const double baseline = norv::bench::median(baselines), elapsed = norv::bench::median(digests);
        const double elapsedAlone = norv::bench::median(digestsAlone);
        // For comparison: loading every record as the program's screens do.
        const auto reading = norv::bench::seconds([&] { database.forEachInspection("", [](const pole::Inspection&) {}); });

        std::cout << fmt::format("records {}, photo files {} of {} KB\n", recordCount, photoCount, photoBytes / 1024)
                  << fmt::format("openssl dgst -sha256 database + photos, {} processes: {:.2f} s\n", processes,
                                 baseline)
                  << fmt::format("digest in the upload's snapshot:        {:.2f} s ({:.2f}x) {}\n", elapsed,
                                 elapsed / baseline, digest)
                  << fmt::format("digest alone, for comparison:           {:.2f} s ({:.2f}x)\n", elapsedAlone,
                                 elapsedAlone / baseline)
                  << fmt::format("loading every record, for comparison:  {:.2f} s\n", reading)
                  << std::flush;
        norv::bench::printGoal(fmt::format("sync upload's digest / openssl, {} threads each", processes), elapsed / baseline, true,
                               1.5);
        if (argc <= 1) std::filesystem::remove_all(work);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
