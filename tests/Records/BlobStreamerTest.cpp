#include "Configuration/Files.h"
#include "RecordsTestSupport.h"
#include "Records/BlobStreamer.h"
#include "Records/Database.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <random>

namespace {

using norv::test::sqlite;
using norv::test::TempDir;
using norv::test::zone;

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// A closed live database in `dir` with one record whose photo1 names
// media/p.jpg, written with `bytes`. Returns the photo's path.
std::filesystem::path databaseWithPhoto(const TempDir& dir, const std::string& bytes) {
    norv::test::newDatabaseFile(dir);
    const auto photo = dir / "media" / "p.jpg";
    std::filesystem::create_directories(photo.parent_path());
    norv::test::writeFile(photo, bytes);
    sqlite(dir / "inspections.sqlite3", fmt::format("INSERT INTO inspections(uuid,created_local,customer,photo1) "
                                                    "VALUES('{{A}}','2024-03-01T08:00:00.000','Co','{}')",
                                                    photo.string()));
    return photo;
}

// Media crosses the backup and the restore in chunks: every byte of a file
// near a chunk boundary reaches the backup's blob and the restored file.
TEST(BlobStreamer, PhotoFilesAroundTheChunkSizeKeepEveryByteThroughBackupAndRestore) {
    constexpr std::size_t chunk = pole::BlobStreamer::chunkBytes;
    for (const std::size_t size : {std::size_t{1}, chunk - 1, chunk, chunk + 1, 3 * chunk + 17}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const std::string bytes = randomBytes(size, static_cast<unsigned>(size));
        databaseWithPhoto(dir, bytes);

        pole::Database database(dir / "inspections.sqlite3", "Pat", zone, false);
        const auto backup = dir / "b.norvbackup";
        database.createBackup(backup);
        // The sqlite3 tool writes the stored blob out as it is.
        sqlite(backup, fmt::format("SELECT writefile('{}', data) FROM norv_backup_assets", (dir / "blob").string()));
        EXPECT_EQ(norv::test::readFile(dir / "blob"), bytes);

        database.restoreBackup(backup, dir.path());
        const auto restored = sqlite(dir / "inspections.sqlite3", "SELECT photo1 FROM inspections");
        EXPECT_NE(restored.find("/asset-1.bin"), std::string::npos) << restored;
        EXPECT_EQ(norv::test::readFile(restored.substr(0, restored.size() - 1)), bytes);
    }
}

// The limit is judged from the file's size before anything is read: a sparse
// file one byte over it is refused without its bytes being touched.
TEST(BlobStreamer, AFileOverTheLimitIsRefusedFromItsSize) {
    TempDir dir;
    std::filesystem::resize_file(databaseWithPhoto(dir, ""), pole::maxMediaFileBytes + 1);
    pole::Database database(dir / "inspections.sqlite3", "Pat", zone, false);
    const auto backup = dir / "b.norvbackup";
    EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { database.createBackup(backup); }),
              "Referenced image/drawing exceeds 100 MB.");
    EXPECT_FALSE(std::filesystem::exists(backup));
}

}  // namespace
