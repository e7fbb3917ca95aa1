#include "Configuration/Catalogs.h"
#include "GpsReadings.h"
#include "OtherWriter.h"
#include "Records/ReferenceStore.h"
#include "Records/SyncImport.h"
#include "Records/TimesheetStore.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using norv::test::StoreFixture;

const std::string weekEnding = "2024-06-08";

// A device's store with a record {A}, an employee and a timesheet week, and a backup (also a
// sync download) holding {A} and {B}.
struct StoreBesideWriter {
    StoreFixture remote;
    StoreFixture device;
    std::filesystem::path download = remote.dir / "download.norvbackup";

    StoreBesideWriter() {
        remote.query("INSERT INTO inspections(uuid,created_local,status,customer,pole_number) VALUES"
                     "('{A}','2024-01-01T00:00:00.000','Draft','Co','RA'),"
                     "('{B}','2024-01-02T00:00:00.000','Completed','Co','RB')");
        remote.db().createBackup(download);
        device.query("INSERT INTO inspections(uuid,created_local,status,customer,pole_number) VALUES"
                     "('{A}','2023-01-01T00:00:00.000','Draft','Co','LA')");
        pole::TimesheetStore sheets(device.db());
        sheets.addTimesheetEmployee("Ann");
        sheets.timesheetWeek(weekEnding, "Pat Lee", "J-1", "Coop");
    }

    pole::Database& db() { return device.db(); }
};

const pole::Photo besideWriterPhoto{"image/jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 1}};

struct BesideWriterCase {
    const char* name;
    std::function<void(StoreBesideWriter&, int run)> run;
};

// Every transaction of the store that reads before it writes, and the
// restore's copy into the live file.
const std::vector<BesideWriterCase>& besideWriterCases() {
    static const std::vector<BesideWriterCase> cases = {
        {"sync merge",
         [](StoreBesideWriter& s, int) {
             pole::SyncImport(s.db()).importSyncBackup(s.download, s.device.dir.path(), {{"{A}", 2}, {"{B}", 2}},
                                                       false, s.db().recordDigest());
         }},
        {"sync replace",
         [](StoreBesideWriter& s, int) {
             pole::SyncImport(s.db()).importSyncBackup(s.download, s.device.dir.path(), {}, true, s.db().recordDigest());
         }},
        {"clearing after an upload",
         [](StoreBesideWriter& s, int) {
             s.db().createInspection();
             pole::SyncImport(s.db()).clearAfterUpload(s.db().recordDigest());
         }},
        {"restore", [](StoreBesideWriter& s, int) { s.db().restoreBackup(s.download, s.device.dir.path()); }},
        {"deleting a draft",
         [](StoreBesideWriter& s, int) {
             const auto record = s.db().createInspection();
             if (!s.db().deleteDraft(record.id, record.uuid)) throw std::logic_error("the draft stayed");
         }},
        {"GPS position",
         [](StoreBesideWriter& s, int run) {
             s.db().setGpsPosition(s.db().createInspection().id, norv::test::gpsAt(45.5, -122.0 - run));
         }},
        {"saving a draft with a photo",
         [](StoreBesideWriter& s, int run) {
             auto record = s.db().createInspection();
             record.pole_number = fmt::format("P-{}", run);
             s.db().saveDraft(record, {besideWriterPhoto, std::nullopt, std::nullopt});
         }},
        {"deleting a photo",
         [](StoreBesideWriter& s, int) {
             const auto record = s.db().createInspection();
             s.db().savePhoto(record, 1, besideWriterPhoto);
             s.db().deletePhoto(record, 1);
         }},
        {"an employee's hours",
         [](StoreBesideWriter& s, int run) {
             pole::TimesheetStore(s.db()).setDefaultHours(weekEnding, run % 7, 32, 1);
         }},
        {"a timesheet week",
         [](StoreBesideWriter& s, int run) {
             pole::TimesheetStore(s.db()).timesheetWeek(weekEnding, "Pat Lee", fmt::format("J-{}", run), "Coop");
         }},
        {"brand catalogues",
         [](StoreBesideWriter& s, int run) {
             const auto assets = norv::test::sourceDir() / "assets";
             std::vector<pole::config::BrandCatalog> catalogs = {
                 pole::config::readBrandCatalog(assets / "SpeciesBrands.xml", "species"),
                 pole::config::readBrandCatalog(assets / "TreatBrands.xml", "preservative")};
             // A new version each run, so each run writes.
             for (auto& catalog : catalogs) catalog.version += fmt::format(".{}", run);
             pole::ReferenceStore(s.db()).importBrandCatalogs(catalogs);
         }},
    };
    return cases;
}

// Each transaction waits for the other program's write lock and is never
// refused with "database is locked", even when that program commits right
// after the transaction's first read.
TEST(ConcurrentWrites, EveryReadThenWriteWaitsForAnotherProcessCommitting) {
    constexpr int runs = 3;
    for (const auto& c : besideWriterCases()) {
        StoreBesideWriter store;
        const auto result = norv::test::runBesideOtherWriter(store.db().connection(), store.device.file, runs,
                                                             [&](int run) { c.run(store, run); });
        EXPECT_TRUE(result.failures.empty())
            << c.name << ": " << result.failures.size() << " of " << runs << " runs failed, the first with \""
            << result.failures.front() << "\"";
        EXPECT_FALSE(result.missedCommit) << c.name;
        EXPECT_GT(result.commits, 0) << c.name;
        EXPECT_EQ(store.device.query("PRAGMA integrity_check"), "ok\n") << c.name;
    }
}

}  // namespace
