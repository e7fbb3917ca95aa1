/*
 * Checks the rules for a record's photo slots below the screen: when a slot counts as taken, where
 * its thumbnail comes from, how a deletion moves the other slots, and which files may be removed
 * afterwards. A slot is filled either by bytes in the database or by a path in the record's
 * fields, and the bytes win when both are there. Deleting a slot and removing its file are
 * separate steps: the first returns the updated record, and the second needs that record to see
 * whether the path is still in use.
 */
#include "Documentation/PhotoSlots.h"
#include "Records/Database.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace norv::test;

// Two small photos that differ in type and bytes, so a comparison shows which of them came back.
const pole::Photo jpegPhoto{"image/jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 1}};
const pole::Photo pngPhoto{"image/png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 2}};

// A data folder with its database and one stored record.
struct PhotoSlotsTest : ::testing::Test {
    // The members build on each other in this order: the folder, the database in it, then the
    // record. Destruction runs the other way, so the database is closed before its folder object
    // goes.
    TempDir data;
    pole::Database database{data / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false};
    pole::Inspection record = database.createInspection();

    std::filesystem::path recordMedia() const { return data / "media" / std::to_string(record.id); }
    // A file with `content` at `relative` under the data folder; its full path.
    std::string file(const std::string& relative, const std::string& content = "picture") {
        const auto path = data / relative;
        std::filesystem::create_directories(path.parent_path());
        writeFile(path, content);
        return path.string();
    }
};

TEST_F(PhotoSlotsTest, ASlotIsTakenByStoredBytesOrAFilePath) {
    database.savePhoto(record, 1, jpegPhoto);
    record.fields["photo2"] = file("media/restored/b.jpg");
    // Slots run from 1 to 3. The numbers 0 and 4 on either side must give false rather than an
    // error.
    for (int slot : {1, 2, 3, 0, 4}) {
        EXPECT_EQ(pole::hasPhoto(database, record, slot), slot == 1 || slot == 2) << slot;
    }
}

TEST_F(PhotoSlotsTest, ThumbnailsPreferStoredBytesOverTheFile) {
    const std::string inside = file("media/" + std::to_string(record.id) + "/a.jpg", "from the file");
    record.fields["photo1"] = inside;
    record.fields["photo2"] = inside;
    database.savePhoto(record, 1, pngPhoto);
    // Both slots are given the same path, but slot 1 also has stored bytes, so only slot 2 falls
    // back to the file.
    EXPECT_EQ(pole::thumbnailBytes(database, data.path(), record.id, 1, inside), pngPhoto.data);
    const auto fromFile = pole::thumbnailBytes(database, data.path(), record.id, 2, inside);
    EXPECT_EQ(std::string(fromFile.begin(), fromFile.end()), "from the file");

    const std::string unreadable = "A referenced image/drawing file is missing or unreadable.";
    const std::string outside =
        "The image file is outside the data folder's \"media\" folder, so it is not read. Add it again from FILE.";
    // A path that exists but is a directory, which must be refused like a file that is gone.
    std::filesystem::create_directory(data / "folder.jpg");
    // The message about the media folder is kept for files that do exist: outside/gone.jpg lies
    // outside too, yet it is reported as unreadable. The relative outside/x.jpg depends on the
    // case above it, whose initializer creates that file.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"", unreadable},
        {(data / "media/9/gone.jpg").string(), unreadable},
        {file("outside/x.jpg"), outside},
        {"outside/x.jpg", outside},  // relative to the data folder
        {(data / "outside/gone.jpg").string(), unreadable},
        {(data / "folder.jpg").string(), unreadable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::thumbnailBytes(database, data.path(), record.id, 3, c.path); }),
                  c.message)
            << c.path;
    }
    // The width at a height of 300: 300 * 4000 / 3000 = 400 and 300 * 3000 / 4000 = 225.
    EXPECT_DOUBLE_EQ(pole::thumbnailMaxWidth(4000, 3000), 400);
    EXPECT_DOUBLE_EQ(pole::thumbnailMaxWidth(3000, 4000), 225);
}

TEST_F(PhotoSlotsTest, DeletingASlotShiftsTheOthersDown) {
    record.fields["photo1"] = file("media/" + std::to_string(record.id) + "/a.jpg");
    database.savePhoto(record, 2, jpegPhoto);
    record.fields["photo3"] = file("media/restored/c.jpg");
    database.saveInspection(record);

    // `record` keeps its old fields, so the paths from before the deletion can still be compared
    // below. Slot 2's bytes move to slot 1, whose path becomes empty, slot 3's path moves to
    // photo2, and photo3 ends up empty.
    const pole::Inspection updated = database.deletePhoto(record, 1);
    EXPECT_EQ(database.photo(record.id, 1), jpegPhoto);
    EXPECT_EQ(pole::inspectionFieldText(updated, "photo1"), "");
    EXPECT_EQ(pole::inspectionFieldText(updated, "photo2"), record.fields["photo3"]);
    EXPECT_EQ(pole::inspectionFieldText(updated, "photo3"), "");
    // Has to be given the updated record: the old one still names this path in photo1, which would
    // count as a reference.
    EXPECT_TRUE(pole::removeUnreferencedPhotoFile(data.path(), updated, record.fields["photo1"]));
    EXPECT_FALSE(std::filesystem::exists(record.fields["photo1"]));
    EXPECT_TRUE(std::filesystem::exists(record.fields["photo3"]));
}

TEST_F(PhotoSlotsTest, RemovesOnlyUnreferencedFilesOfTheRecordsOwnFolder) {
    const std::string own = "media/" + std::to_string(record.id) + "/";
    struct Case {
        const char* name;
        std::string oldPath;         // under the data folder
        bool relative;               // stored relative to the data folder
        std::string otherReference;  // the field that still names the path, if any
        bool removed;
    };
    // A file goes only if it lies directly in media/<record id> and no field of the updated record
    // names it. The path is compared by where it leads, not by its spelling: for record 5,
    // media/5/../5/c.jpg is a file of media/5, while media/5/sub/g.jpg is in a subfolder and
    // stays.
    const std::vector<Case> cases{
        {"own folder", own + "a.jpg", false, "", true},
        {"own folder, named relative to the data folder", own + "b.jpg", true, "", true},
        {"own folder through ..", own + "../" + std::to_string(record.id) + "/c.jpg", false, "", true},
        {"still in another slot", own + "d.jpg", false, "photo2", false},
        {"the record's drawing", own + "drawing-a.bmp", false, "drawing_path", false},
        {"restored media", "media/restored-1/e.jpg", false, "", false},
        {"another record's folder", "media/" + std::to_string(record.id + 1) + "/f.jpg", false, "", false},
        {"a subfolder of the own folder", own + "sub/g.jpg", false, "", false},
        {"outside the media folder", "elsewhere/h.jpg", false, "", false},
    };
    for (const Case& c : cases) {
        const std::string full = file(c.oldPath);
        const std::string stored = c.relative ? c.oldPath : full;
        pole::Inspection updated = record;
        // The record starts without photo or drawing fields, so this is the only reference the
        // path can have.
        if (!c.otherReference.empty()) updated.fields[c.otherReference] = stored;
        EXPECT_EQ(pole::removeUnreferencedPhotoFile(data.path(), updated, stored), c.removed) << c.name;
        EXPECT_EQ(std::filesystem::exists(full), !c.removed) << c.name;
    }
    // A file already gone, and no file at all, are no error.
    EXPECT_FALSE(pole::removeUnreferencedPhotoFile(data.path(), record, (data / own / "gone.jpg").string()));
    EXPECT_FALSE(pole::removeUnreferencedPhotoFile(data.path(), record, ""));
}

}  // namespace
