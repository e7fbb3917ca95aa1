#include "RecordFields.h"
#include "Records/SyncImport.h"
#include "SyncTestSupport.h"
#include "HostileInput.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

using norv::test::fieldOf;
using norv::test::entriesStartingWith;
using norv::test::refusalOf;
using norv::test::StoreFixture;
using norv::test::writeFile;

using Decisions = std::map<std::string, int>;

std::tuple<int, int, int> counted(const pole::SyncImportCounts& counts) {
    return {counts.inserted, counts.updated, counts.skipped};
}

// A server-side database publishing a download, and the device importing it.
// The download holds {A} (a draft with a photo, a drawing file, GPS and EDM)
// and {B} (completed although it fails the record rules, no GPS).
struct SyncPair {
    StoreFixture remote;
    StoreFixture device;
    std::filesystem::path download = remote.dir / "download.norvbackup";

    SyncPair() {
        std::filesystem::create_directories(remote.dir / "media");
        writeFile(remote.dir / "media/a.jpg", "\xFF\xD8\xFF remote photo");
        writeFile(remote.dir / "media/d.bin", "remote drawing");
        remote.query(fmt::format(
            "INSERT INTO inspections(uuid,created_local,status,customer,pole_number,photo2,drawing_path,EDM,"
            "latitude,longitude,GPSFixQuality,image_1_mime,image_1_data) VALUES"
            "('{{A}}','2024-01-01T00:00:00.000','Draft','Co','RA','{}','{}',120,0.1,-120,4,'image/jpeg',x'FFD8FF01'),"
            "('{{B}}','2024-01-02T00:00:00.000','Completed','Co','RB',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL)",
            (remote.dir / "media/a.jpg").string(), (remote.dir / "media/d.bin").string()));
        publish();
    }

    void publish() { remote.db().createBackup(download); }

    pole::SyncImportCounts import(const Decisions& decisions, bool replaceAll = false,
                                  const std::string& expectedDigest = "") {
        return pole::SyncImport(device.db()).importSyncBackup(download, device.dir.path(), decisions, replaceAll, expectedDigest);
    }

    std::string rows() {
        return device.query(
            "SELECT id,uuid,created_local,status,pole_number,latitude,GPSFixQuality,EDM,hex(image_1_data),"
            "hex(drawing_data) FROM inspections ORDER BY uuid");
    }

    std::string stagingFolders() { return entriesStartingWith(device.dir / "media", "sync-import-"); }
};

TEST(SyncImport, FirstImportInsertsThenKeepSkipsEverything) {
    SyncPair sync;
    sync.device.db().setGpsEnabled(false);
    EXPECT_EQ(counted(sync.import({})), std::make_tuple(2, 0, 0));
    EXPECT_FALSE(sync.device.db().gpsEnabled());
    // The highest staged id ({B}) comes first; the GPS position comes along
    // with the device setting off; {B} stays completed.
    EXPECT_EQ(sync.rows(),
              "2|{A}|2024-01-01T00:00:00.000|Draft|RA|0.1|4|120|FFD8FF01|72656D6F74652064726177696E67\n"
              "1|{B}|2024-01-02T00:00:00.000|Completed|RB|||||\n");

    // Only the media of the import stay: the staging database is gone and the
    // photo path names the restored copy inside the device's media folder.
    const auto staging = sync.stagingFolders();
    ASSERT_EQ(std::count(staging.begin(), staging.end(), '\n'), 1);
    const auto folder = sync.device.dir / "media" / staging.substr(0, staging.size() - 1);
    EXPECT_EQ(entriesStartingWith(folder, ""), "media\n");
    const auto photoPath = fieldOf(sync.device.db().loadInspection(2).fields, "photo2").value();
    EXPECT_TRUE(photoPath.starts_with((folder / "media/restored-").string())) << photoPath;
    EXPECT_EQ(norv::test::readFile(photoPath), "\xFF\xD8\xFF remote photo");

    const auto digest = sync.device.db().recordDigest();
    EXPECT_EQ(counted(sync.import({{"{A}", 1}, {"{B}", 1}})), std::make_tuple(0, 0, 2));
    EXPECT_EQ(sync.device.db().recordDigest(), digest);
}

// Texts of a query's rows, split at '|'.
std::vector<std::vector<std::string>> rowsOf(const std::string& output) {
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    for (auto end = output.find('\n'); end != std::string::npos; start = end + 1, end = output.find('\n', start)) {
        auto& row = rows.emplace_back();
        const auto line = output.substr(start, end - start);
        for (std::size_t from = 0;;) {
            const auto bar = line.find('|', from);
            row.push_back(line.substr(from, bar - from));
            if (bar == std::string::npos) break;
            from = bar + 1;
        }
    }
    return rows;
}

// A download whose records alternate between every optional value and none
// arrives as it was sent: every column but the id and the media paths is
// equal, and each media path names a file with the same bytes.
TEST(SyncImport, AlternatingRecordsArriveAsTheyWereSent) {
    StoreFixture remote;
    StoreFixture device;
    norv::test::insertAlternatingRecords(remote);
    const auto download = remote.dir / "download.norvbackup";
    remote.db().createBackup(download);
    EXPECT_EQ(counted(pole::SyncImport(device.db()).importSyncBackup(download, device.dir.path(), {}, false, "")),
              std::make_tuple(4, 0, 0));

    // A save writes the code lists as texts, so no list is NULL after it.
    const auto select = remote.query(
        "SELECT 'SELECT '||group_concat(CASE WHEN name IN ('construction_codes','inspection_methods') "
        "THEN 'quote(coalesce('||name||',''''))' ELSE 'quote('||name||')' END,',')||"
        "' FROM inspections ORDER BY uuid' "
        "FROM pragma_table_info('inspections') WHERE name NOT IN ('id','drawing_path','photo1','photo2','photo3')");
    EXPECT_EQ(device.query(select), remote.query(select));
    EXPECT_EQ(device.query("SELECT count(*) FROM inspections WHERE township IS NOT NULL"), "2\n");

    // A drawing's file holds its stored bytes; a photo's file what was sent.
    const std::string paths =
        "SELECT uuid,hex(drawing_data),coalesce(drawing_path,''),coalesce(photo1,''),coalesce(photo2,''),"
        "coalesce(photo3,'') FROM inspections ORDER BY uuid";
    const auto sent = rowsOf(remote.query(paths));
    const auto arrived = rowsOf(device.query(paths));
    ASSERT_EQ(arrived.size(), sent.size());
    for (std::size_t row = 0; row < sent.size(); ++row)
        for (std::size_t column = 2; column < sent[row].size(); ++column) {
            SCOPED_TRACE(sent[row][0] + " column " + std::to_string(column));
            const auto& path = arrived[row][column];
            ASSERT_EQ(path.empty(), sent[row][column].empty());
            if (path.empty()) continue;
            EXPECT_TRUE(path.starts_with((device.dir / "media/sync-import-").string())) << path;
            if (column == 2)
                EXPECT_EQ(fmt::format("{:02X}", fmt::join(norv::test::readBytes(path), "")), arrived[row][1]);
            else
                EXPECT_EQ(norv::test::readFile(path), norv::test::readFile(sent[row][column]));
        }
    EXPECT_EQ(device.db().recordDigest(), norv::test::pythonDigest(device.file.string()));
}

TEST(SyncImport, TakingTheDownloadOverwritesLocalRecordsInPlace) {
    SyncPair sync;
    sync.import({});
    sync.device.query("UPDATE inspections SET pole_number='local',latitude=5,longitude=6,GPSFixQuality=1,"
                      "image_2_mime='image/jpeg',image_2_data=x'FFD8FF02',created_local='changed'");
    sync.remote.query("UPDATE inspections SET pole_number='R2' WHERE uuid='{A}'");
    sync.publish();
    EXPECT_EQ(counted(sync.import({{"{A}", 2}, {"{B}", 0}})), std::make_tuple(0, 2, 0));
    // Ids stay; a download without GPS leaves the columns empty; the local
    // photo in slot 2 is gone.
    EXPECT_EQ(sync.rows(),
              "2|{A}|2024-01-01T00:00:00.000|Draft|R2|0.1|4|120|FFD8FF01|72656D6F74652064726177696E67\n"
              "1|{B}|2024-01-02T00:00:00.000|Completed|RB|||||\n");
    EXPECT_EQ(sync.device.query("SELECT count(*) FROM inspections WHERE image_2_data IS NOT NULL"), "0\n");
}

// Each import's media copy stays only while a record points into it.
TEST(SyncImport, OnlyTheMediaCopiesRecordsUseStay) {
    SyncPair sync;
    for (int run = 0; run < 3; ++run) sync.import({{"{A}", 2}, {"{B}", 2}});
    const auto staging = sync.stagingFolders();
    ASSERT_EQ(std::count(staging.begin(), staging.end(), '\n'), 1) << staging;
    const auto folder = sync.device.dir / "media" / staging.substr(0, staging.size() - 1);
    EXPECT_EQ(sync.device.query("SELECT count(*) FROM inspections WHERE photo2 LIKE '" + folder.string() + "/%'"),
              "1\n");

    // A download without {A}'s media: {A} still points into the last copy.
    sync.remote.query("DELETE FROM inspections WHERE uuid='{A}'");
    sync.publish();
    EXPECT_EQ(counted(sync.import({{"{B}", 2}})), std::make_tuple(0, 1, 0));
    EXPECT_EQ(sync.stagingFolders(), staging);
    EXPECT_EQ(norv::test::readFile(fieldOf(sync.device.db().loadInspection(2).fields, "photo2").value()),
              "\xFF\xD8\xFF remote photo");
}

TEST(SyncImport, OlderDownloadsKeepTheLocalEdm) {
    for (const int version : {16, 17}) {
        SCOPED_TRACE(version);
        SyncPair sync;
        sync.import({});
        sync.device.query("UPDATE inspections SET EDM=55 WHERE uuid='{A}'");
        sync.remote.query("UPDATE inspections SET EDM=NULL");
        sync.publish();
        if (version == 16)
            norv::test::sqlite(sync.download, "UPDATE norv_backup_metadata SET schema_version=16; "
                                              "PRAGMA user_version=16; ALTER TABLE inspections DROP COLUMN EDM");
        sync.import({{"{A}", 2}, {"{B}", 2}});
        EXPECT_EQ(sync.device.query("SELECT EDM FROM inspections WHERE uuid='{A}'"), version == 16 ? "55\n" : "\n");
    }
}

TEST(SyncImport, ReplaceModeLeavesExactlyTheDownloadedRecords) {
    SyncPair sync;
    sync.device.query("INSERT INTO inspections(uuid,created_local,customer) VALUES('{L}','x','Co'),('{A}','y','Co');"
                      "CREATE TABLE sync_receipts(id INTEGER); INSERT INTO sync_receipts VALUES(1)");
    EXPECT_EQ(counted(sync.import({}, true)), std::make_tuple(2, 0, 0));
    EXPECT_EQ(sync.device.query("SELECT uuid,created_local FROM inspections ORDER BY uuid; "
                                "SELECT count(*) FROM sync_receipts"),
              "{A}|2024-01-01T00:00:00.000\n{B}|2024-01-02T00:00:00.000\n0\n");
}

// Every refusal leaves the device's records as they were and no staging folder.
TEST(SyncImport, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(SyncPair&)> prepare;
        std::function<void(SyncPair&)> run;
        std::string error;
    };
    std::vector<Case> cases = {
        {"conflict without decision", [](SyncPair&) {}, [](SyncPair& sync) { sync.import({{"{B}", 2}}); },
         "An unresolved UUID conflict remains."},
        {"digest taken before a change", [](SyncPair&) {},
         [](SyncPair& sync) { sync.import({{"{A}", 1}}, false, std::string(64, '0')); },
         "The database changed after preparation. Retry synchronization."},
        {"view in the download",
         [](SyncPair& sync) { norv::test::sqlite(sync.download, "CREATE VIEW v AS SELECT 1"); },
         [](SyncPair& sync) { sync.import({{"{A}", 2}}); }, "Sync backups may not contain executable schema objects."},
        {"generated column in the download",
         [](SyncPair& sync) { norv::test::sqlite(sync.download, "CREATE TABLE g(a, b AS (a + 1) STORED)"); },
         [](SyncPair& sync) { sync.import({{"{A}", 2}}); }, "Sync backups may not contain executable schema objects."},
        {"trigger in the download",
         [](SyncPair& sync) {
             norv::test::sqlite(sync.download,
                                "CREATE TRIGGER t AFTER INSERT ON norv_backup_assets BEGIN SELECT 1; END");
         },
         [](SyncPair& sync) { sync.import({{"{A}", 2}}); }, "Sync backups may not contain executable schema objects."},
        {"not a backup", [](SyncPair& sync) { norv::test::sqlite(sync.download, "DROP TABLE norv_backup_metadata"); },
         [](SyncPair& sync) { sync.import({{"{A}", 2}}); }, "(any)"},
        {"photo that is no image",
         [](SyncPair& sync) { norv::test::sqlite(sync.download, "UPDATE inspections SET image_1_data=x'00'"); },
         [](SyncPair& sync) { sync.import({{"{A}", 2}}); }, "(any)"},
    };
    for (const auto& [what, sql] : norv::test::virtualTableCases("hostile"))
        cases.push_back({what, [sql](SyncPair& sync) { norv::test::sqlite(sync.download, sql); },
                         [](SyncPair& sync) { sync.import({{"{A}", 2}}); },
                         "Sync backups may not contain executable schema objects."});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyncPair sync;
        // The local {A} is reached last, after {B} has been inserted.
        sync.device.query("INSERT INTO inspections(uuid,created_local,customer,pole_number) VALUES('{A}','x','Co','L')");
        c.prepare(sync);
        const auto before = sync.rows();
        const auto error = refusalOf<std::runtime_error>([&] { c.run(sync); });
        if (c.error == "(any)")
            EXPECT_NE(error, "(no error)");
        else
            EXPECT_EQ(error, c.error);
        EXPECT_EQ(sync.rows(), before);
        EXPECT_EQ(sync.stagingFolders(), "");
        EXPECT_TRUE(sqlite3_get_autocommit(sync.device.db().connection()));
    }
}

TEST(SyncImport, RefusesARedirectedMediaFolder) {
    SyncPair sync;
    norv::test::TempDir elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), sync.device.dir / "media");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { sync.import({}); }), "Sync media folder is redirected.");
    EXPECT_EQ(entriesStartingWith(elsewhere.path(), ""), "");
    EXPECT_EQ(sync.device.query("SELECT count(*) FROM inspections"), "0\n");
}

}  // namespace
