/*
 * Checks that clearing empties the inspection records and sync receipts, then removes the media
 * folder, while timesheet employees stay. Each test builds a fresh data folder, calls clearMedia
 * with a fake folder removal that records its calls and can be told to fail, and compares row
 * counts and files afterwards. A refusal or a failed record delete is thrown and leaves everything
 * in place; a failed media removal comes back as text, with the records already gone.
 */
#include "App/ClearRecords.h"
#include "FakeFolderRemoval.h"
#include "Records/Database.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using norv::test::FakeFolderRemoval;
using norv::test::refusalOf;
using norv::test::sqlite;
using norv::test::TempDir;
using norv::test::writeFile;

constexpr const char* redirected = "Clear refused: media directory is redirected outside its managed location.";

// A data folder with two records, a sync receipt, a timesheet employee and
// a media folder holding a photo and a drawing.
struct Device {
    Device() {
        {
            // This first database lives only for the block, so it is closed before the statements
            // below change the file from outside. The tests use the one opened at the end.
            pole::Database db(file, "Pat Lee", "Eastern Standard Time", true);
            for (const char* number : {"P-1", "P-2"}) {
                pole::Inspection record = db.createInspection();
                record.pole_number = number;
                db.saveInspection(record);
            }
        }
        // The receipts table is created here, whereas timesheet_employees must already exist once
        // the database above has been opened.
        sqlite(file, "CREATE TABLE sync_receipts(id INTEGER PRIMARY KEY, receipt TEXT);"
                     "INSERT INTO sync_receipts(receipt) VALUES('r-1');"
                     "INSERT INTO timesheet_employees(name) VALUES('Ann');");
        fs::create_directories(media / "photos");
        writeFile(media / "photos" / "a.jpg", "jpeg");
        writeFile(media / "drawing.bin", "drawing");
        db = std::make_unique<pole::Database>(file, "Pat Lee", "Eastern Standard Time", true);
    }

    // Records, receipts and employees, one count a line.
    std::string counts() const {
        // A fresh device gives "2\n1\n1\n", and a completed clear gives "0\n0\n1\n".
        return sqlite(file, "SELECT count(*) FROM inspections; SELECT count(*) FROM sync_receipts;"
                            "SELECT count(*) FROM timesheet_employees;");
    }

    // The paths are built from the folder, so it comes first. The database is a pointer because it
    // is opened only after the constructor has filled the file, and it closes before the folder
    // goes.
    TempDir data;
    fs::path file = data / "inspections.sqlite3";
    fs::path media = data / "media";
    std::unique_ptr<pole::Database> db;
    FakeFolderRemoval removal;
};

TEST(ClearRecords, ClearsRecordsReceiptsAndMediaButKeepsTimesheets) {
    struct Case {
        const char* name;
        bool withMedia;
    };
    for (const Case& c : {Case{"media folder", true}, Case{"no media folder", false}}) {
        Device device;
        if (!c.withMedia) fs::remove_all(device.media);
        EXPECT_EQ(pole::clearMedia(*device.db, device.data.path(), device.removal), "") << c.name;
        EXPECT_EQ(device.counts(), "0\n0\n1\n") << c.name;
        EXPECT_FALSE(fs::exists(device.media)) << c.name;
        // With no media folder the clear still succeeds, but the removal is not called at all.
        EXPECT_EQ(device.removal.calls.size(), c.withMedia ? 1u : 0u) << c.name;
    }
}

TEST(ClearRecords, RefusesAMediaFolderThatLeadsElsewhereAndDeletesNothing) {
    struct Case {
        const char* name;
        // Replaces the media folder by a link to the returned place.
        std::function<fs::path(const Device&, const TempDir& outside)> redirect;
    };
    const std::vector<Case> cases = {
        {"link to a folder outside", [](const Device&, const TempDir& outside) { return outside.path(); }},
        {"link to a folder inside the data folder",
         [](const Device& device, const TempDir&) { return device.data / "other"; }},
        {"link that leads nowhere", [](const Device&, const TempDir& outside) { return outside / "missing"; }},
    };
    for (const Case& c : cases) {
        Device device;
        TempDir outside;
        const fs::path target = c.redirect(device, outside);
        // Only the parent is made for the "missing" target, which leaves the link dangling. The
        // other targets get a file that a clear following the link would delete.
        fs::create_directories(target.parent_path());
        if (target.filename() != "missing") {
            fs::create_directories(target);
            writeFile(target / "keep.jpg", "kept");
        }
        // The real folder has to go first, as a link cannot be created under a name already taken.
        fs::remove_all(device.media);
        fs::create_directory_symlink(target, device.media);

        EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::clearMedia(*device.db, device.data.path(), device.removal); }),
                  redirected)
            << c.name;
        EXPECT_EQ(device.counts(), "2\n1\n1\n") << c.name << ": records untouched";
        // is_symlink looks at the link itself; exists would follow it and report false for the
        // dangling one.
        EXPECT_TRUE(fs::is_symlink(device.media)) << c.name;
        if (target.filename() != "missing") {
            EXPECT_TRUE(fs::exists(target / "keep.jpg")) << c.name;
        }
        EXPECT_TRUE(device.removal.calls.empty()) << c.name;
    }
}

TEST(ClearRecords, DataFolderReachedThroughALinkIsNotARedirection) {
    Device device;
    TempDir links;
    const fs::path alias = links / "data";
    // The link stands above the media folder, which is itself a real directory. A check that
    // compared the resolved media path with the unresolved data path would wrongly refuse here.
    fs::create_directory_symlink(device.data.path(), alias);
    EXPECT_EQ(pole::clearMedia(*device.db, alias, device.removal), "");
    EXPECT_EQ(device.counts(), "0\n0\n1\n");
    EXPECT_FALSE(fs::exists(device.media));
}

TEST(ClearRecords, AFailedMediaRemovalLeavesRecordsClearedAndASecondClearFinishes) {
    Device device;
    // Only the first removal fails, so the same device can be cleared again below.
    device.removal.failures = 1;
    const std::string reason = pole::clearMedia(*device.db, device.data.path(), device.removal);
    EXPECT_NE(reason.find("Device or resource busy"), std::string::npos) << reason;
    EXPECT_EQ(device.counts(), "0\n0\n1\n");
    EXPECT_TRUE(fs::exists(device.media / "photos" / "a.jpg"));
    EXPECT_EQ(pole::clearedStatusText(reason),
              "Inspection records cleared. Media cleanup incomplete; retry Clear. " + reason);

    // The tables are already empty this time, and the clear must still go on to the media folder,
    // or the leftovers could not be removed by a retry.
    EXPECT_EQ(pole::clearMedia(*device.db, device.data.path(), device.removal), "");
    EXPECT_FALSE(fs::exists(device.media));
    EXPECT_EQ(pole::clearedStatusText(""), "All inspection records, drawings, and photographs cleared.");
}

TEST(ClearRecords, AFailedRecordDeleteKeepsRecordsAndMedia) {
    Device device;
    // A SQLite trigger runs for each deleted row, so it needs the receipt that the device
    // inserted. ABORT undoes only the failing statement; inspections deleted earlier in the
    // transaction come back only if the whole transaction is rolled back.
    sqlite(device.file, "CREATE TRIGGER keep BEFORE DELETE ON sync_receipts BEGIN SELECT RAISE(ABORT,'held'); END;");
    const std::string refusal =
        refusalOf<std::runtime_error>([&] { pole::clearMedia(*device.db, device.data.path(), device.removal); });
    EXPECT_NE(refusal.find("held"), std::string::npos) << refusal;
    EXPECT_EQ(device.counts(), "2\n1\n1\n") << "the delete is rolled back";
    EXPECT_TRUE(fs::exists(device.media / "drawing.bin"));
    // No removal was attempted, which shows that the media folder is touched only after the
    // records are deleted.
    EXPECT_TRUE(device.removal.calls.empty());
}

}  // namespace
