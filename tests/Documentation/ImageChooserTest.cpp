/*
 * Runs chooseImage from the first question to the stored image, with real Qt windows but a fake
 * file dialog and a synthetic camera. A test queues the file in files->answers and the dialog's
 * button in script, then starts the chooser and waits for the event loop to finish the work.
 * Outcomes are read from the inspections database and from the fixture's status, messages and
 * rebuilds. The answers must be queued before the chooser starts, because nothing can be added
 * while choose() is waiting.
 */
#include "Devices/ui/CaptureWindow.h"
#include "Documentation/ui/ImageChooser.h"
#include "FakeFileChooser.h"
#include "PhotoScreenTest.h"
#include "SyntheticCamera.h"

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace norv::test;

// The IMAGES screen with a file dialog and cameras made up by the test.
struct ImageChooserTest : PhotoScreenTest {
    std::shared_ptr<FakeFileChooser> files = std::make_shared<FakeFileChooser>();
    std::shared_ptr<SyntheticCamera> cameras = std::make_shared<SyntheticCamera>();

    // Hides the base's host() and passes the fakes held at the moment of the call, so a test may
    // replace `files` as long as it does so before choosing.
    std::shared_ptr<pole::ui::PhotoHost> host() { return PhotoScreenTest::host(files, cameras); }
    // Runs the chooser for the slot until it has let go of the busy flag.
    void choose(int slot) {
        // The call returns before the image is stored. The wait therefore needs three signs of the
        // end: the busy flag released, no dialog open and no capture window left.
        pole::ui::chooseImage(host(), slot);
        // Up to 100 MB are read and stored: give it time.
        EXPECT_TRUE(waitUntil(
            [this] { return !busy.busy() && !dialogOpen && !window.findChild<pole::camera::CaptureWindow*>(); }, 60000));
    }
    // The format decides the bytes and the name is only a label, so image("picture.jpg", "PNG")
    // leaves a PNG under a JPEG name.
    std::filesystem::path image(const std::string& name, const char* format) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const auto path = dataFolder() / name;
        picture.save(QString::fromStdString(path.string()), format);
        return path;
    }
    // Asks the database file itself instead of going through `database`. The answer ends with a
    // newline, which the expected values must include.
    std::string storedMime(int slot) {
        return sqlite(dataFolder() / "inspections.sqlite3",
                      "SELECT image_" + std::to_string(slot) + "_mime FROM inspections WHERE id=" +
                          std::to_string(current.id) + ";");
    }
};

TEST_F(ImageChooserTest, StoresAPickedFileByItsContent) {
    struct Case {
        const char* name;
        const char* format;
        std::string mime;
    };
    // The first case is a PNG named .jpg and must be stored as image/png, so a type taken from the
    // extension would fail here.
    const std::vector<Case> cases{{"picture.jpg", "PNG", "image/png"}, {"photo.jpeg", "JPEG", "image/jpeg"}};
    for (const Case& c : cases) {
        // An old file path in the field must be gone once the image is in the database; the check
        // on photo1 below expects empty text.
        current.fields["photo1"] = "/old/photo.jpg";
        files->answers.push_back(image(c.name, c.format));
        script.answer("FILE");
        choose(1);
        EXPECT_EQ(storedMime(1), c.mime + "\n") << c.name;
        EXPECT_EQ(database.photo(current.id, 1)->data, readBytes(dataFolder() / c.name)) << c.name;
        EXPECT_EQ(pole::inspectionFieldText(current, "photo1"), "") << c.name;
        EXPECT_EQ(status.back(), "Image saved in the local database.") << c.name;
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    }
    // One rebuild of the screen for each of the two saved images.
    EXPECT_EQ(rebuilds, 2);
    ASSERT_FALSE(files->requests.empty());
    EXPECT_EQ(files->requests[0].title, "Select image");
    EXPECT_EQ(files->requests[0].typeName, "JPG and PNG images");
    EXPECT_TRUE(files->requests[0].patterns.contains("*.jpeg"));
    EXPECT_TRUE(files->requests[0].patterns.contains("*.PNG"));
}

TEST_F(ImageChooserTest, TakesFilesUpTo100Megabytes) {
    const auto file = image("large.jpg", "JPEG");
    // 104,857,600 is 100 x 1024 x 1024, the largest size accepted.
    std::filesystem::resize_file(file, 104'857'600);  // zeros after the image's end
    files->answers.push_back(file);
    script.answer("FILE");
    choose(2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(sqlite(dataFolder() / "inspections.sqlite3",
                     "SELECT length(image_2_data) FROM inspections WHERE id=" + std::to_string(current.id) + ";"),
              "104857600\n");
}

TEST_F(ImageChooserTest, RefusalsAreShownAndKeepTheSlot) {
    database.savePhoto(current, 1, pole::Photo{"image/png", readBytes(image("kept.png", "PNG"))});
    const auto big = dataFolder() / "big.jpg";
    // The JPEG signature makes the content pass as a picture, so the one byte over the limit is
    // what gets this file refused.
    writeFile(big, std::string("\xFF\xD8\xFF\xE0", 4));
    std::filesystem::resize_file(big, 104'857'601);
    writeFile(dataFolder() / "notes.png", "not a picture");
    // Starts like a JPEG but holds no decodable image, so it gets past the signature check and is
    // refused as invalid, with a different text from notes.png.
    writeFile(dataFolder() / "damaged.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(2048, 'x'));
    struct Case {
        std::filesystem::path file;
        int slot;
        QString message;
    };
    // good.png is a valid picture, so its refusal comes from slot 4 alone; the other cases aim at
    // slot 1, which already holds kept.png.
    const std::vector<Case> cases{
        {dataFolder() / "notes.png", 1, "Image unavailable: Select a JPG or PNG image."},
        {big, 1, "Image unavailable: Image exceeds the 100 MB limit."},
        {dataFolder() / "missing.png", 1,
         "Image unavailable: Camera or file operation failed. Existing image retained. No such file or directory"},
        {image("good.png", "PNG"), 4, "Image unavailable: Select a valid JPG or PNG image no larger than 100 MB."},
        {dataFolder() / "damaged.jpg", 1, "Image unavailable: Select a valid JPG or PNG image no larger than 100 MB."},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that the comparison below also proves that exactly one message
        // was shown.
        messages.clear();
        files->answers.push_back(c.file);
        script.answer("FILE");
        choose(c.slot);
        EXPECT_EQ(messages, QStringList{c.message}) << c.file;
        // Slot 1 is checked even after the slot 4 case: no refusal may touch the image already
        // there.
        EXPECT_EQ(database.photo(current.id, 1)->mime, "image/png") << c.file;
        EXPECT_FALSE(busy.busy());
    }
}

TEST_F(ImageChooserTest, CancelAndDismissAreSilent) {
    script.answer("FILE");  // the file dialog is cancelled
    choose(1);
    script.answer("DISMISS");
    choose(1);
    script.answer("");  // Esc
    choose(1);
    // Only the first of the three runs got as far as the file dialog; the other two ended at the
    // first question.
    EXPECT_EQ(files->requests.size(), 1U);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(status.isEmpty());
    EXPECT_FALSE(database.hasPhotoData(current.id, 1));
}

// Switches the screen's record while the file dialog is open.
struct SwitchingChooser : FakeFileChooser {
    // Must be set before the dialog is shown, since calling an empty std::function throws.
    std::function<void()> onAsk;
    QCoro::Task<std::optional<std::filesystem::path>> show(QWidget* owner, pole::ui::FileRequest request) override {
        // Runs before the base class answers, so the record has already changed when the chooser
        // receives the path.
        onAsk();
        co_return co_await FakeFileChooser::show(owner, std::move(request));
    }
};

TEST_F(ImageChooserTest, APhotoForARecordNoLongerShownIsDropped) {
    const pole::Inspection first = current;
    const pole::Inspection second = database.createInspection();
    auto switching = std::make_shared<SwitchingChooser>();
    // Deletes the draft the chooser was started for and puts another record on the screen, both
    // while the file is still being picked.
    switching->onAsk = [&] {
        database.deleteDraft(first.id, first.uuid);
        current = second;
    };
    switching->answers.push_back(image("late.png", "PNG"));
    files = switching;
    script.answer("FILE");
    choose(1);
    // The late photo must not land in the record now shown, nor bring back the deleted row, which
    // the count below checks.
    EXPECT_FALSE(database.hasPhotoData(second.id, 1));
    EXPECT_EQ(sqlite(dataFolder() / "inspections.sqlite3", "SELECT count(*) FROM inspections WHERE id=" +
                                                             std::to_string(first.id) + ";"),
              "0\n");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(status.isEmpty());
}

TEST_F(ImageChooserTest, CapturesWithTheCamera) {
    cameras->cameras.push_back({{"Front", "front"}, {{320, 240}}, {}, "", 0});
    script.answer("CAPTURE");
    // Called directly because choose() would wait for the capture window to close, and here the
    // test has to operate it first.
    pole::ui::chooseImage(host(), 3);
    pole::camera::CaptureWindow* camera = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (camera = window.findChild<pole::camera::CaptureWindow*>()) != nullptr; }));
    EXPECT_TRUE(busy.busy());
    // Each poll delivers another frame, until the window has enabled its CAPTURE button.
    ASSERT_TRUE(waitUntil([&] {
        cameras->deliverFrame(90);
        for (QPushButton* b : camera->findChildren<QPushButton*>()) {
            if (b->text() == "CAPTURE" && b->isEnabled()) return true;
        }
        return false;
    }));
    // The buttons are looked up again for each name, so ACCEPT is searched for only after CAPTURE
    // has been clicked.
    for (const char* name : {"CAPTURE", "ACCEPT"}) {
        for (QPushButton* b : camera->findChildren<QPushButton*>()) {
            if (b->text() == name) QTest::mouseClick(b, Qt::LeftButton);
        }
    }
    ASSERT_TRUE(waitUntil([this] { return !busy.busy(); }));
    EXPECT_EQ(storedMime(3), "image/jpeg\n");
    EXPECT_EQ(status.back(), "Camera image saved in the local database.");
    const auto photo = database.photo(current.id, 3);
    // Decoding the stored bytes shows that the picture kept the camera's 320 x 240.
    EXPECT_EQ(QImage::fromData(photo->data.data(), static_cast<int>(photo->data.size())).size(), QSize(320, 240));
}

TEST_F(ImageChooserTest, CaptureIsOffWithoutACamera) {
    // No camera is added, so capture must be disabled in both layouts, which label their buttons
    // differently, while the file button stays present.
    for (bool handheldMode : {false, true}) {
        handheld = handheldMode;
        pole::ui::chooseImage(host(), 1);
        pole::ui::ContentDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(norv::test::titleOf(dialog), "IMAGE");
        const QString capture = handheld ? "Capture image" : "CAPTURE";
        const QString file = handheld ? "Image from file" : "FILE";
        QPushButton* captureButton = nullptr;
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (b->accessibleName() == capture) captureButton = b;
        }
        ASSERT_NE(captureButton, nullptr) << handheld;
        EXPECT_FALSE(captureButton->isEnabled()) << handheld;
        EXPECT_NE(findButton(dialog, file), nullptr) << handheld;
        EXPECT_GE(captureButton->height(), 48) << handheld;
        if (!handheld) {
            EXPECT_TRUE(captureButton->styleSheet().contains("#6E6E6E"));
        }
        // The next round needs this dialog fully closed, because the chooser does nothing while
        // dialogOpen is set.
        dialog->reject();
        waitUntil([this] { return !dialogOpen; });
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ImageChooserTest, DoesNothingWhileBusyOrADialogIsOpen) {
    {
        // Held only inside this block, so the second half tests dialogOpen on its own.
        const pole::BusyHold held = busy.hold();
        pole::ui::chooseImage(host(), 1);
        EXPECT_EQ(openDialog(), nullptr);
    }
    dialogOpen = true;
    pole::ui::chooseImage(host(), 1);
    EXPECT_EQ(openDialog(), nullptr);
    dialogOpen = false;
    EXPECT_TRUE(script.titles().isEmpty());
}

}  // namespace
