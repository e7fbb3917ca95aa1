#include "BackupTestSupport.h"
#include "Records/SyncImport.h"
#include "SyncTestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using norv::test::refusalOf;
using norv::test::StoreFixture;
using norv::test::TempDir;
using norv::test::writeFile;

// A device with two records: one names a photo inside the media folder and a
// drawing file outside it (its bytes are stored), the other a drawing path
// whose file is gone (bytes stored too). The media folder holds another file.
struct UploadedDevice {
    StoreFixture store;
    TempDir outside;
    std::filesystem::path media = store.dir / "media";

    UploadedDevice() {
        std::filesystem::create_directories(media);
        writeFile(media / "a.jpg", "\xFF\xD8\xFF photo");
        writeFile(media / "unrelated.jpg", "\xFF\xD8\xFF other");
        writeFile(outside / "drawing.bin", "kept");
        store.query(fmt::format(
            "INSERT INTO inspections(uuid,created_local,customer,photo1,drawing_path,drawing_data) VALUES"
            "('{{A}}','x','Co','{}','{}',x'01'),('{{B}}','y','Co',NULL,'{}',x'02');"
            "CREATE TABLE sync_receipts(id INTEGER); INSERT INTO sync_receipts VALUES(1)",
            (media / "a.jpg").string(), (outside / "drawing.bin").string(), (media / "gone.bin").string()));
    }

    std::string state() {
        return store.query("SELECT count(*) FROM inspections; SELECT count(*) FROM sync_receipts") +
               norv::test::listing(media) + norv::test::listing(outside.path());
    }
};

TEST(SyncClear, RefusesWhenRecordsChangedAfterTheDigest) {
    UploadedDevice device;
    const auto digest = device.store.db().recordDigest();
    device.store.query("UPDATE inspections SET notes='edited' WHERE uuid='{B}'");
    const auto before = device.state();
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::SyncImport(device.store.db()).clearAfterUpload(digest); }),
              "Records changed during sync. Nothing on the device was cleared; upload again.");
    EXPECT_EQ(device.state(), before);
    EXPECT_EQ(before, "2\n1\na.jpg\nunrelated.jpg\ndrawing.bin\n");
}

TEST(SyncClear, MatchingDigestClearsRecordsAndTheirMediaFilesOnly) {
    UploadedDevice device;
    const auto result = pole::SyncImport(device.store.db()).clearAfterUpload(device.store.db().recordDigest());
    EXPECT_TRUE(result.mediaRemoved);
    EXPECT_TRUE(result.mediaLeft.empty());
    EXPECT_EQ(device.state(), "0\n0\nunrelated.jpg\ndrawing.bin\n");
    EXPECT_TRUE(sqlite3_get_autocommit(device.store.db().connection()));
}

// Denies every read of the records once the connection has committed.
struct ReadsDeniedAfterCommit {
    bool committed = false;

    explicit ReadsDeniedAfterCommit(sqlite3* connection) : connection_(connection) {
        sqlite3_commit_hook(connection, &ReadsDeniedAfterCommit::onCommit, this);
        sqlite3_set_authorizer(connection, &ReadsDeniedAfterCommit::authorize, this);
    }
    ~ReadsDeniedAfterCommit() {
        sqlite3_commit_hook(connection_, nullptr, nullptr);
        sqlite3_set_authorizer(connection_, nullptr, nullptr);
    }
    ReadsDeniedAfterCommit(const ReadsDeniedAfterCommit&) = delete;
    ReadsDeniedAfterCommit& operator=(const ReadsDeniedAfterCommit&) = delete;

private:
    static int onCommit(void* self) {
        static_cast<ReadsDeniedAfterCommit*>(self)->committed = true;
        return 0;
    }
    static int authorize(void* self, int action, const char* table, const char*, const char*, const char*) {
        const bool denied = static_cast<ReadsDeniedAfterCommit*>(self)->committed && action == SQLITE_READ &&
                            table && std::string_view(table) == "inspections";
        return denied ? SQLITE_DENY : SQLITE_OK;
    }
    sqlite3* connection_;
};

// Records that cannot be read again after the clear keep every media file in
// place; the result says so and the log names the files.
TEST(SyncClear, UnreadableRemainingRecordsLeaveTheMediaAndSaySo) {
    UploadedDevice device;
    norv::test::CapturedLog log;
    const auto digest = device.store.db().recordDigest();
    pole::UploadClearing result;
    {
        ReadsDeniedAfterCommit denied(device.store.db().connection());
        result = pole::SyncImport(device.store.db()).clearAfterUpload(digest);
        EXPECT_TRUE(denied.committed);
    }
    EXPECT_FALSE(result.mediaRemoved);
    const auto photo = (device.media / "a.jpg").string();
    EXPECT_EQ(result.mediaLeft, std::vector<std::string>{photo});
    EXPECT_EQ(device.state(), "0\n0\na.jpg\nunrelated.jpg\ndrawing.bin\n");
    const auto text = log.text();
    EXPECT_NE(text.find("prohibited"), std::string::npos) << text;
    EXPECT_NE(text.find(photo), std::string::npos) << text;
    EXPECT_EQ(text.find("unrelated.jpg"), std::string::npos) << text;
}

TEST(SyncClear, ClearingAllRecordsKeepsMediaAndOtherTables) {
    UploadedDevice device;
    device.store.query("INSERT INTO timesheet_employees(name) VALUES('Ann')");
    pole::SyncImport(device.store.db()).clearInspections();
    EXPECT_EQ(device.state(), "0\n0\na.jpg\nunrelated.jpg\ndrawing.bin\n");
    EXPECT_EQ(device.store.query("SELECT name FROM timesheet_employees"), "Ann\n");
}

TEST(SyncClear, ClearGpsColumnsEmptiesAllNine) {
    StoreFixture store;
    store.query("INSERT INTO inspections(uuid,created_local,customer,latitude,longitude,GPSDateTimeUTC,"
                "GPSHorizontalAccuracy,GPSFixQuality,GPSSatellitesUsed,GPSHDOP,GPSPositionSource,GPSAccuracyMethod,"
                "pole_number) VALUES('{A}','x','Co',1,2,'t',3,4,5,6,7,1,'P')");
    pole::clearGpsColumns(store.db().connection(), 1);
    EXPECT_EQ(store.query("SELECT coalesce(latitude,longitude,GPSDateTimeUTC,GPSHorizontalAccuracy,GPSFixQuality,"
                          "GPSSatellitesUsed,GPSHDOP,GPSPositionSource,GPSAccuracyMethod,'none'),pole_number "
                          "FROM inspections"),
              "none|P\n");
}

}  // namespace
