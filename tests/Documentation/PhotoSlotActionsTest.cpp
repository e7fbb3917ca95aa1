/*
 * Checks deleting a photo and loading a thumbnail as the IMAGES screen does them, on real files
 * and a real database in the test's data folder. A deletion asks its question through the scripted
 * presenter, then changes the record, the stored bytes and possibly the file, and has the screen
 * rebuilt. Thumbnails arrive later, so the tests wait for a pixmap or a status line before they
 * look at the result. The answer to a question has to be scripted before the action that asks it.
 */
#include "Documentation/ui/PhotoSlotActions.h"
#include "PhotoScreenTest.h"
#include "RecordFields.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace norv::test;

// The IMAGES screen; fillThreeSlots gives its record a file in its own
// media folder, stored bytes and a restored file.
struct PhotoSlotActionsTest : PhotoScreenTest {
    // Writes a PNG of one plain colour under the data folder and returns its full path. With a
    // single colour and a lossless format, one pixel is enough to tell which picture was loaded.
    std::string picture(const std::string& relative, QSize size, QColor colour) {
        const auto path = dataFolder() / relative;
        std::filesystem::create_directories(path.parent_path());
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        image.save(QString::fromStdString(path.string()), "PNG");
        return path.string();
    }
    std::string own(const std::string& name) const { return "media/" + std::to_string(current.id) + "/" + name; }
    // Covers the kinds of slot a deletion has to move: slot 1 names a file in the record's own
    // folder, slot 2 holds bytes in the database, and slot 3 names a file in a folder that is not
    // the record's. two.png serves only as the source of slot 2's bytes.
    void fillThreeSlots() {
        current.fields["photo1"] = picture(own("one.png"), {8, 6}, Qt::red);
        database.savePhoto(current, 2, pole::Photo{"image/png", readBytes(picture("two.png", {8, 6}, Qt::green))});
        current.fields["photo3"] = picture("media/restored-1/three.png", {8, 6}, Qt::blue);
        database.saveInspection(current);
    }
    // Runs one whole deletion: the answer is queued first, and the wait lets the event loop go on
    // until the question is closed.
    void remove(int slot, const QString& answer) {
        script.answer(answer);
        pole::ui::deletePhoto(host(), slot);
        waitUntil([this] { return !dialogOpen; });
    }
};

TEST_F(PhotoSlotActionsTest, DeletingSlotOneShiftsTheOthersAndRemovesItsFile) {
    fillThreeSlots();
    const std::string first = current.fields["photo1"];
    const std::string third = current.fields["photo3"];
    remove(1, "Yes");
    EXPECT_EQ(script.titles(), QStringList{"Are you sure you want to delete this image?"});
    // The bytes of slot 2 are now in slot 1 and the path of slot 3 is in photo2, both in memory
    // and in the reloaded record.
    EXPECT_TRUE(database.hasPhotoData(current.id, 1));
    EXPECT_EQ(pole::inspectionFieldText(current, "photo2"), third);
    EXPECT_EQ(pole::inspectionFieldText(database.loadInspection(current.id), "photo2"), third);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(rebuilds, 1);

    // The restored file outside the record's folder stays.
    remove(2, "Yes");
    EXPECT_TRUE(std::filesystem::exists(third));
    EXPECT_EQ(pole::inspectionFieldText(current, "photo2"), "");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PhotoSlotActionsTest, CancelBusyOrAnotherRecordDeleteNothing) {
    fillThreeSlots();
    const pole::Inspection before = current;
    remove(1, "Cancel");
    // Return as the question opens answers its default, Cancel.
    script.answerWithReturn();
    pole::ui::deletePhoto(host(), 1);
    waitUntil([this] { return !dialogOpen; });
    EXPECT_EQ(script.returnedOn(), QStringList{"Cancel"});
    EXPECT_EQ(script.titles().size(), 2);
    {
        // While the hold lives, or while dialogOpen is set by hand below, the action must return
        // without asking. The count of titles therefore stays at the two questions asked before.
        const pole::BusyHold held = busy.hold();
        pole::ui::deletePhoto(host(), 1);
    }
    dialogOpen = true;
    pole::ui::deletePhoto(host(), 1);
    dialogOpen = false;
    EXPECT_EQ(script.titles().size(), 2);

    // The record is switched while the question is open.
    const pole::Inspection other = database.createInspection();
    // The answer is Yes, but `current` is replaced before the wait lets the deletion finish.
    // Neither the file nor the stored path of the former record may change then.
    script.answer("Yes");
    pole::ui::deletePhoto(host(), 1);
    current = other;
    waitUntil([this] { return !dialogOpen; });
    EXPECT_TRUE(std::filesystem::exists(fieldOf(before.fields, "photo1").value()));
    EXPECT_EQ(pole::inspectionFieldText(database.loadInspection(before.id), "photo1"),
              fieldOf(before.fields, "photo1").value());
    EXPECT_EQ(rebuilds, 0);
}

TEST_F(PhotoSlotActionsTest, ThumbnailsPreferStoredBytesAndFollowThePictureWidth) {
    const std::string file = picture(own("wide.png"), {4000, 3000}, Qt::blue);
    current.fields["photo1"] = file;
    current.fields["photo2"] = file;
    database.savePhoto(current, 1, pole::Photo{"image/png", readBytes(picture("db.png", {30, 60}, Qt::red))});
    // The expected width is that of the picture scaled to a height of 300: 30 x 60 gives 300 * 30
    // / 60 = 150, and 4000 x 3000 gives 300 * 4000 / 3000 = 400. Slot 1 has both stored bytes and
    // a file, so red and 150 show that the bytes were used although the file's path was passed in.
    struct Case {
        int slot;
        QColor colour;
        int maxWidth;
    };
    for (const Case& c : {Case{1, Qt::red, 150}, Case{2, Qt::blue, 400}}) {
        // The window owns the container and the container owns the label. The QPointers become
        // null if the widgets are destroyed before a load has finished.
        QPointer<QWidget> container = new QWidget(&window);
        QPointer<QLabel> image = new QLabel(container);
        pole::ui::loadThumbnail(host(), image, container, current.id, c.slot, file);
        ASSERT_TRUE(waitUntil([&] { return !image->pixmap().isNull(); })) << c.slot;
        EXPECT_EQ(image->pixmap().toImage().pixelColor(1, 1), c.colour) << c.slot;
        EXPECT_LE(image->pixmap().height(), 300) << c.slot;
        EXPECT_EQ(container->maximumWidth(), c.maxWidth) << c.slot;
    }
    EXPECT_TRUE(status.isEmpty()) << status.join("|").toStdString();
}

TEST_F(PhotoSlotActionsTest, AMissingFileLeavesTheThumbnailEmpty) {
    QPointer<QLabel> image = new QLabel(&window);
    // The label also serves as its own container here. The failure is reported in the status line,
    // not as a message.
    pole::ui::loadThumbnail(host(), image, QPointer<QWidget>(image.data()), current.id, 3,
                            (dataFolder() / own("gone.png")).string());
    ASSERT_TRUE(waitUntil([this] { return !status.isEmpty(); }));
    EXPECT_EQ(status.front(), "Image preview unavailable: A referenced image/drawing file is missing or unreadable.");
    EXPECT_TRUE(image->pixmap().isNull());
}

}  // namespace
