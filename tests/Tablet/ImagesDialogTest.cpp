#include "MediaDialogFixture.h"

#include "Devices/ui/CaptureWindow.h"

#include <QImage>
#include <QPointer>
#include <QPushButton>

#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using norv::test::MediaDialogTest;
using norv::test::anyDialog;
using norv::test::buttonsNamed;
using norv::test::dialogTitled;
using norv::test::press;
using norv::test::readBytes;
using norv::test::waitUntil;

// Titles by which press and dialogTitled find the two dialogs: the list of photos, and the choice
// between camera and file that IMAGE opens over it.
const QString images = QStringLiteral("Images");
const QString source = QStringLiteral("Image source");

// Helpers that return void assert inside, and a failed ASSERT there leaves just the helper while
// the test runs on. Those returning bool are for wrapping in ASSERT_TRUE, so that a step that
// fails ends the test.
class ImagesDialogTest : public MediaDialogTest {
protected:
    // The format alone decides the encoding, whatever the file's extension says, so a test can
    // write a PNG called pole.jpg. The check is an EXPECT because gtest's ASSERT cannot be used in
    // a function that returns a value.
    fs::path picture(const fs::path& file, QColor colour, const char* format, QSize size = {40, 30}) const {
        fs::create_directories(file.parent_path());
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), format));
        return file;
    }
    // The photos and buttons of the open images dialog, top to bottom.
    QStringList shown() {
        QStringList names;
        pole::ui::ContentDialog* dialog = dialogTitled(images);
        // With no images dialog open the list is empty. An open one shows at least a photo or
        // IMAGE in these tests, so comparing with the expected names also proves that the dialog
        // is there, and a wait on a name simply goes on polling until it returns.
        if (!dialog) return names;
        for (QWidget* each : dialog->content()->findChildren<QWidget*>())
            if (each->isVisible() && !each->accessibleName().isEmpty()) names << each->accessibleName();
        return names;
    }
    // IMAGE, then FILE with the chooser answering `file` (nothing: cancelled).
    void addFile(std::optional<fs::path> file) {
        // The answer is queued before FILE is pressed, since that press opens the chooser which
        // takes it.
        files->answers.push_back(std::move(file));
        ASSERT_TRUE(press(images, QStringLiteral("IMAGE")));
        ASSERT_TRUE(press(source, QStringLiteral("FILE")));
    }
    // IMAGE, CAPTURE, then CAPTURE and ACCEPT in the camera window.
    void addFromCamera() {
        ASSERT_TRUE(press(images, QStringLiteral("IMAGE")));
        ASSERT_TRUE(press(source, QStringLiteral("CAPTURE")));
        pole::camera::CaptureWindow* camera = nullptr;
        // The camera window is looked up afresh on each poll, because it may come up some time
        // after the press.
        ASSERT_TRUE(waitUntil([&] {
            camera = window.findChild<pole::camera::CaptureWindow*>();
            return camera && camera->isVisible();
        }));
        // Looks the button up on each call and gives null while there is none by that name, so the
        // wait below can start before CAPTURE exists.
        const auto button = [&](const QString& name) { return buttonsNamed(camera, name).value(0); };
        ASSERT_TRUE(waitUntil([&] {
            // Another frame is delivered on every poll until CAPTURE can be pressed; a single one
            // sent too early might go unseen.
            cameras->deliverFrame(120);
            return button(QStringLiteral("CAPTURE")) && button(QStringLiteral("CAPTURE"))->isEnabled();
        }));
        QTest::mouseClick(button(QStringLiteral("CAPTURE")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("ACCEPT"))->isEnabled(); }));
        QTest::mouseClick(button(QStringLiteral("ACCEPT")), Qt::LeftButton);
    }
    // Closes the images dialog with `button` and waits for the draft.
    bool leaveWith(const QString& button) {
        // False when the button could not be pressed; otherwise the result tells whether the
        // editor closed in time.
        if (!press(images, button)) return false;
        return editorClosed();
    }
    bool save() {
        if (!pressFormButton(QStringLiteral("SAVE RECORD"))) return false;
        // The inspection warning may or may not come up, and at no fixed moment, so it is answered
        // from inside the wait. Success is the workspace leaving edit mode; a save that is held up
        // makes the wait run out and gives false.
        return waitUntil([this] {
            if (auto* warning = dialogTitled(QStringLiteral("Inspection warning - may continue"))) {
                if (!buttonsNamed(warning, QStringLiteral("Continue")).isEmpty())
                    QTest::mouseClick(buttonsNamed(warning, QStringLiteral("Continue"))[0], Qt::LeftButton);
            }
            return !workspace->isEditing();
        });
    }
    // Reads the row, not the dialog, so photos not yet committed don't appear. A NULL type becomes
    // '-': a PNG in slot 1, a JPEG in slot 2 and nothing in slot 3 read "image/png image/jpeg -".
    std::string stagedTypes(std::int64_t id) {
        return stored(id, "coalesce(image_1_mime,'-')||' '||coalesce(image_2_mime,'-')||' '||coalesce(image_3_mime,'-')");
    }
    // The byte count comes back as text, which is why sizeOf turns the file's size into a string
    // as well.
    std::string size(std::int64_t id, int slot) { return stored(id, fmt::format("length(image_{}_data)", slot)); }
    static std::string sizeOf(const fs::path& file) { return std::to_string(fs::file_size(file)); }
};

TEST_F(ImagesDialogTest, CameraAndFilesFillTheSlotsAndDeletingShiftsThemDown) {
    // CAPTURE in the source dialog is disabled when there is no camera, so one is added before the
    // dialog opens.
    cameras->cameras.push_back({{"Front camera", "front"}, {{64, 48}}, {}, "", 0});
    const fs::path png = picture(dataFolder() / "pick" / "pole.jpg", Qt::green, "PNG");  // a PNG under a JPEG name
    const fs::path jpeg = picture(dataFolder() / "pick" / "tag.jpeg", Qt::blue, "JPEG");
    const pole::Inspection record = draft();
    ASSERT_TRUE(openAt(record.id, "images"));
    EXPECT_EQ(shown(), QStringList{"IMAGE"});

    addFromCamera();
    EXPECT_EQ(shown(), (QStringList{"Photo 1", "Delete image", "IMAGE"}));
    addFile(png);
    addFile(jpeg);
    EXPECT_EQ(shown(), (QStringList{"Photo 1", "Delete image", "Photo 2", "Delete image", "Photo 3", "Delete image"}))
        << "three photos leave no IMAGE button";
    EXPECT_EQ(stagedTypes(record.id), "- - -") << "nothing is written before COMMIT";

    // Three buttons share this name and no index is given; the check after COMMIT shows that the
    // first one, the camera photo's, is pressed.
    ASSERT_TRUE(press(images, QStringLiteral("Delete image")));
    ASSERT_TRUE(press(QStringLiteral("Are you sure you want to delete this image?"), QStringLiteral("Cancel")));
    EXPECT_EQ(shown().count(QStringLiteral("Delete image")), 3);
    // Return where the question opens is Cancel, the safe answer.
    ASSERT_TRUE(press(images, QStringLiteral("Delete image")));
    {
        // QPointer turns null when the dialog is destroyed, which lets the last wait in this block
        // see it go without touching a dead object.
        QPointer<pole::ui::ContentDialog> asked = dialogTitled(QStringLiteral("Are you sure you want to delete this image?"));
        ASSERT_NE(asked.data(), nullptr);
        // Return goes to whichever widget has the focus, so the key must wait until the focus has
        // reached the close button.
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked->focusWidget() == asked->closeButton(); }, 5000));
        QTest::keyClick(asked->focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !asked; }, 5000));
    }
    EXPECT_EQ(shown().count(QStringLiteral("Delete image")), 3);
    ASSERT_TRUE(press(images, QStringLiteral("Delete image")));
    ASSERT_TRUE(press(QStringLiteral("Are you sure you want to delete this image?"), QStringLiteral("Yes")));
    EXPECT_EQ(shown(), (QStringList{"Photo 1", "Delete image", "Photo 2", "Delete image", "IMAGE"}));

    ASSERT_TRUE(leaveWith(QStringLiteral("COMMIT")));
    EXPECT_EQ(stagedTypes(record.id), "image/png image/jpeg -") << "the camera photo went, the files moved down";
    // The types show the order and the lengths tie each slot to its file: with the camera photo
    // gone from slot 1, the PNG moves from 2 to 1 and the JPEG from 3 to 2.
    EXPECT_EQ(size(record.id, 1), sizeOf(png));
    EXPECT_EQ(size(record.id, 2), sizeOf(jpeg));
}

TEST_F(ImagesDialogTest, DismissKeepsTheStagedPhotos) {
    pole::Inspection record = draft();
    const fs::path first = picture(dataFolder() / "pick" / "one.png", Qt::red, "PNG");
    // Stored before the record is opened, so that the dialog starts with this photo in slot 1.
    database.savePhoto(record, 1, pole::Photo{"image/png", readBytes(first)});
    ASSERT_TRUE(openAt(record.id, "images"));
    ASSERT_TRUE(press(images, QStringLiteral("Delete image")));
    ASSERT_TRUE(press(QStringLiteral("Are you sure you want to delete this image?"), QStringLiteral("Yes")));
    addFile(picture(dataFolder() / "pick" / "two.jpg", Qt::blue, "JPEG"));
    // One photo deleted and one added leave the same names as at the start, so this list can't
    // tell the two apart; the bytes compared after DISMISS do.
    EXPECT_EQ(shown(), (QStringList{"Photo 1", "Delete image", "IMAGE"}));
    ASSERT_TRUE(leaveWith(QStringLiteral("DISMISS")));
    EXPECT_EQ(stored(record.id, "hex(image_1_data)"), hexOf(readBytes(first)));
    // SQL quote() turns NULL into the word NULL, which keeps an empty slot distinct from one
    // holding zero bytes.
    EXPECT_EQ(stored(record.id, "quote(image_2_data)"), "NULL");
    EXPECT_EQ(stagedTypes(record.id), "image/png - -");
    EXPECT_EQ(size(record.id, 1), sizeOf(first));
}

TEST_F(ImagesDialogTest, RefusedOrCancelledFilesBringTheDialogBackUnchanged) {
    const fs::path gif = dataFolder() / "pick" / "anim.png";
    fs::create_directories(gif.parent_path());
    {
        // A 1 x 1 GIF under a PNG name.
        static const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0,
                                              0xff, 0xff, 0xff, 0x21, 0xf9, 4, 1, 0, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1,
                                              0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b};
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it. Binary mode keeps the bytes from being translated
        // as text.
        std::ofstream(gif, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    const fs::path bmp = picture(dataFolder() / "pick" / "scan.jpg", Qt::gray, "BMP");
    const fs::path tooLarge = picture(dataFolder() / "pick" / "large.png", Qt::red, "PNG");
    // One byte over the limit: 100 * 1024 * 1024 = 104857600. The file still begins with a whole
    // PNG, so its size is the one reason to refuse it.
    fs::resize_file(tooLarge, 104857601);
    struct Case {
        std::optional<fs::path> file;
        QString message;  // empty: none
    };
    const Case cases[] = {
        {gif, "Select a JPEG or PNG image."},
        {bmp, "Select a JPEG or PNG image."},
        {tooLarge, "Image is larger than 100 MB."},
        {dataFolder() / "pick" / "missing.jpg", "A referenced image/drawing file is missing or unreadable."},
        {std::nullopt, ""},
    };
    const pole::Inspection record = draft();
    ASSERT_TRUE(openAt(record.id, "images"));
    for (const Case& each : cases) {
        SCOPED_TRACE(each.file ? each.file->string() : "cancelled");
        // Done step by step instead of through addFile, because the source dialog has to be
        // examined between IMAGE and FILE.
        files->answers.push_back(each.file);
        ASSERT_TRUE(press(images, QStringLiteral("IMAGE")));
        pole::ui::ContentDialog* choice = dialogTitled(source);
        ASSERT_NE(choice, nullptr);
        const auto capture = buttonsNamed(choice, QStringLiteral("CAPTURE"));
        ASSERT_EQ(capture.size(), 1);
        EXPECT_FALSE(capture[0]->isEnabled()) << "no camera";
        ASSERT_TRUE(press(source, QStringLiteral("FILE")));
        if (!each.message.isEmpty()) {
            EXPECT_EQ(message(), each.message);
            ASSERT_TRUE(press(QStringLiteral("Tablet inspection"), QStringLiteral("Dismiss")));
        }
        // Whether refused or cancelled, the choice must leave an empty list with IMAGE on offer,
        // which is also what the next case starts from.
        EXPECT_EQ(shown(), QStringList{"IMAGE"});
    }
    // DISMISS in the source dialog.
    ASSERT_TRUE(press(images, QStringLiteral("IMAGE")));
    ASSERT_TRUE(press(source, QStringLiteral("DISMISS")));
    EXPECT_EQ(shown(), QStringList{"IMAGE"});
    // A message would be a dialog of its own, so finding the images dialog here shows that backing
    // out raised none.
    EXPECT_EQ(norv::test::titleOf(anyDialog()), images) << "no message";

    // The largest file taken: exactly 100 MiB.
    fs::resize_file(tooLarge, 104857600);
    addFile(tooLarge);
    // Reading and decoding 100 MiB may take a while.
    EXPECT_TRUE(waitUntil([this] { return shown().contains(QStringLiteral("Delete image")); }, 120000));
    EXPECT_EQ(shown(), (QStringList{"Photo 1", "Delete image", "IMAGE"}));
    ASSERT_TRUE(leaveWith(QStringLiteral("DISMISS")));
}

TEST_F(ImagesDialogTest, StagedPhotosFollowSaveAndDiscardAndNoPickedFileIsDeleted) {
    const fs::path legacy = picture(dataFolder() / "media" / "old" / "photo.png", Qt::red, "PNG");
    norv::test::TempDir elsewhere;
    const fs::path outside = picture(elsewhere.path() / "site.jpg", Qt::blue, "JPEG");
    // The photo is given as a path in photo1, with no image data in the slots.
    const pole::Inspection record = draft({{"photo1", legacy.string()}});

    // An older record's photo file is staged; COMMIT drafts the slots.
    ASSERT_TRUE(openAt(record.id, "images"));
    EXPECT_EQ(shown(), (QStringList{"Photo 1", "Delete image", "IMAGE"}));
    addFile(outside);
    ASSERT_TRUE(leaveWith(QStringLiteral("COMMIT")));
    EXPECT_EQ(stagedTypes(record.id), "image/png image/jpeg -");
    EXPECT_EQ(size(record.id, 2), sizeOf(outside));
    EXPECT_EQ(stored(record.id, "photo1"), "") << "the slots now hold the photo";

    // Discard goes back to the draft as opened.
    ASSERT_TRUE(pressFormButton(QStringLiteral("Cancel Edit")));
    ASSERT_TRUE(press(QStringLiteral("Discard changes?"), QStringLiteral("Discard")));
    ASSERT_TRUE(waitUntil([this] { return !workspace->isEditing(); }));
    // The state gone back to is the one just after opening: the old file's picture is already in
    // slot 1 and photo1 still holds its path. The second photo, committed later, is gone.
    EXPECT_EQ(stagedTypes(record.id), "image/png - -");
    EXPECT_EQ(stored(record.id, "photo1"), legacy.string());

    // Deleting both files' photos and saving deletes no file.
    ASSERT_TRUE(openAt(record.id, "images"));
    addFile(outside);
    // Index 0 is the old file's photo. Once it goes, the outside photo moves up to Photo 1, and
    // the next round deletes that one the same way.
    ASSERT_TRUE(press(images, QStringLiteral("Delete image"), 0));
    ASSERT_TRUE(press(QStringLiteral("Are you sure you want to delete this image?"), QStringLiteral("Yes")));
    EXPECT_EQ(shown(), (QStringList{"Photo 1", "Delete image", "IMAGE"}));
    ASSERT_TRUE(leaveWith(QStringLiteral("COMMIT")));
    // COMMIT closed the dialog but the record is still being edited, so a tap on the cell opens
    // the dialog again.
    workspace->tap(record.id, "images");
    ASSERT_TRUE(press(images, QStringLiteral("Delete image"), 0));
    ASSERT_TRUE(press(QStringLiteral("Are you sure you want to delete this image?"), QStringLiteral("Yes")));
    ASSERT_TRUE(leaveWith(QStringLiteral("COMMIT")));
    EXPECT_EQ(stagedTypes(record.id), "- - -");
    ASSERT_TRUE(save());
    EXPECT_EQ(stored(record.id, "status||'|'||ifnull(photo1,'')"), "Completed|");
    EXPECT_EQ(stagedTypes(record.id), "- - -");
    EXPECT_TRUE(fs::exists(legacy));
    EXPECT_TRUE(fs::exists(outside));

    // A photo added to the saved record is stored when it is saved again.
    ASSERT_TRUE(openAt(record.id, "images"));
    addFile(outside);
    ASSERT_TRUE(leaveWith(QStringLiteral("COMMIT")));
    // The same COMMIT wrote the slots at once while the record was a draft; here the row stays as
    // saved until the next SAVE RECORD.
    EXPECT_EQ(stagedTypes(record.id), "- - -") << "a reopened saved record is not drafted";
    ASSERT_TRUE(save());
    EXPECT_EQ(stagedTypes(record.id), "image/jpeg - -");
    EXPECT_EQ(size(record.id, 1), sizeOf(outside));
}

// A photo file that cannot be read keeps its slot: the readable photos are
// shown from the first slot, and no slot is offered in its place; a draft
// written meanwhile keeps its path after the stored photos.
TEST_F(ImagesDialogTest, AnUnreadPhotoFileKeepsItsSlot) {
    const fs::path torn = dataFolder() / "media" / "old" / "torn.png";
    fs::create_directories(torn.parent_path());
    // The name says PNG but the content is plain text, so the file exists and yet can't be
    // decoded.
    std::ofstream(torn) << "not a picture";
    const fs::path second = picture(dataFolder() / "media" / "old" / "two.png", Qt::red, "PNG");
    const fs::path third = picture(dataFolder() / "media" / "old" / "three.jpg", Qt::blue, "JPEG");
    const pole::Inspection record =
        draft({{"photo1", torn.string()}, {"photo2", second.string()}, {"photo3", third.string()}});

    // Opened by hand, since the message about the unread photo comes between the question and the
    // form and has to be dismissed first.
    workspace->tap(record.id, "images");
    ASSERT_TRUE(press(QStringLiteral("Edit Record?"), QStringLiteral("YES")));
    EXPECT_EQ(message(), "Photo 1 was not loaded: Select a JPG or PNG image.");
    ASSERT_TRUE(press(QStringLiteral("Tablet inspection"), QStringLiteral("Dismiss")));
    ASSERT_TRUE(waitUntil([this] { return workspace->isEditing() && !anyDialog() && !dialogOpen; }));
    workspace->tap(record.id, "images");
    // Two photos shown and one unread path fill the three slots, so there is no IMAGE button.
    EXPECT_EQ(shown(), (QStringList{"Photo 1", "Delete image", "Photo 2", "Delete image"}));
    ASSERT_TRUE(leaveWith(QStringLiteral("COMMIT")));
    EXPECT_EQ(stagedTypes(record.id), "image/png image/jpeg -");
    // The two readable photos take slots 1 and 2, so the unread path moves from photo1 to photo3.
    // The empty first two columns leave just the separators, hence "||" before the path. photo3
    // has no ifnull: were it NULL, the whole expression would be NULL and the check would fail.
    EXPECT_EQ(stored(record.id, "ifnull(photo1,'')||'|'||ifnull(photo2,'')||'|'||photo3"), "||" + torn.string());
}

TEST_F(ImagesDialogTest, DialogsAtTabletSize) {
    cameras->cameras.push_back({{"Front camera", "front"}, {{64, 48}}, {}, "", 0});
    pole::Inspection record = draft();
    const QColor colours[] = {Qt::darkGreen, Qt::darkBlue, Qt::darkRed};
    for (int slot = 1; slot <= 3; ++slot) {
        // Slot 2 gets an upright picture and the others wide ones, so the layout is tried with
        // both shapes. Slots count from 1, the colours from 0.
        const fs::path file = picture(dataFolder() / "pick" / fmt::format("{}.jpg", slot), colours[slot - 1], "JPEG",
                                      slot == 2 ? QSize(300, 400) : QSize(640, 480));
        database.savePhoto(record, slot, pole::Photo{"image/jpeg", readBytes(file)});
    }
    ASSERT_TRUE(openAt(record.id, "images"));
    EXPECT_EQ(shown().count(QStringLiteral("Delete image")), 3);
    expectTouchDialog(images);
    pole::ui::ContentDialog* dialog = dialogTitled(images);
    ASSERT_NE(dialog, nullptr);
    for (QAbstractButton* trash : buttonsNamed(dialog, QStringLiteral("Delete image"))) {
        EXPECT_GE(trash->width(), 48) << "a finger's width, not the icon's";
        EXPECT_GE(trash->height(), 48);
    }
    EXPECT_TRUE(window.geometry().contains(dialog->geometry())) << "the dialog lies inside the window";
    shoot(images, QStringLiteral("tablet-images-dialog"));

    // The question before a photo goes.
    const QString question = QStringLiteral("Are you sure you want to delete this image?");
    // Index 2 is the third photo's button.
    ASSERT_TRUE(press(images, QStringLiteral("Delete image"), 2));
    expectTouchDialog(question);
    pole::ui::ContentDialog* asked = dialogTitled(question);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(buttonsNamed(asked, QStringLiteral("Yes")).size(), 1);
    EXPECT_EQ(buttonsNamed(asked, QStringLiteral("Cancel")).size(), 1);
    EXPECT_TRUE(window.geometry().contains(asked->geometry())) << "the question lies inside the window";
    shoot(question, QStringLiteral("tablet-delete-image-dialog"));
    // Agreeing is needed for what follows: with three photos there is no IMAGE button, and
    // deleting one brings it back.
    ASSERT_TRUE(press(question, QStringLiteral("Yes")));
    ASSERT_TRUE(press(images, QStringLiteral("IMAGE")));
    expectTouchDialog(source);
    shoot(source, QStringLiteral("tablet-image-source-dialog"));
    ASSERT_TRUE(press(source, QStringLiteral("DISMISS")));
    ASSERT_TRUE(leaveWith(QStringLiteral("DISMISS")));
}

}  // namespace
