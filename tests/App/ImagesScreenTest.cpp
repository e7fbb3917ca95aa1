#include "HandheldChecks.h"
#include "AppOutside.h"
#include "RecordSteps.h"
#include "RecordFlowFixture.h"

#include "App/ui/DocumentationScreen.h"
#include "App/ui/ImagesScreen.h"
#include "App/ui/PoleScreen.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

using norv::test::contentPanel;
using norv::test::pressDialogButton;
using norv::test::readBytes;
using norv::test::showing;
using norv::test::waitUntil;

class ImagesScreenTest : public norv::test::RecordFlowTest {
protected:
    // IMAGES as the crew reaches it: EDIT on HOME's card of the current
    // record, NEXT on POLE to NOTES, then IMAGES.
    void showImages() {
        ASSERT_TRUE(norv::test::freshHome());
        ASSERT_TRUE(norv::test::pressShown("Edit record"));
        ASSERT_NO_FATAL_FAILURE(norv::test::notesPastTheCircumferenceNotice());
        ASSERT_TRUE(norv::test::pressShown("Images"));
        ASSERT_TRUE(showing<pole::ImagesScreen>());
    }
    // The record the screens work on, the one the fixture stored.
    std::int64_t recordId() const { return std::stoll(query("SELECT max(id) FROM inspections;")); }
    // Opens the record again from HOME, as the crew does, after the test
    // changed it in the records file.
    void reopen() { ASSERT_TRUE(norv::test::openForEditing(recordId())); }
    std::filesystem::path picture(const std::string& name, QColor colour, QSize size = {40, 30}) const {
        const auto path = dataFolder() / name;
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        image.save(QString::fromStdString(path.string()), "PNG");
        return path;
    }
    void storePhoto(int slot, const std::string& name, QColor colour = Qt::red, QSize size = {40, 30}) {
        const auto records = norv::test::openRecords();
        records->savePhoto(records->loadInspection(recordId()), slot,
                           pole::Photo{"image/png", readBytes(picture(name, colour, size))});
    }
    // The accessible names of the screen's buttons, top to bottom.
    QStringList buttons() const {
        QStringList names;
        for (auto* button : contentPanel()->findChildren<QAbstractButton*>())
            if (shown(button)) names << button->accessibleName();
        return names;
    }
};

TEST_F(ImagesScreenTest, WithoutPhotosBackAndTheFirstAddButton) {
    showImages();
    EXPECT_TRUE(showing<pole::ImagesScreen>());
    EXPECT_EQ(buttons(), (QStringList{"Back to Notes", "Image 1"}));
    QTest::mouseClick(widget<QAbstractButton>("Back to Notes"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(showing<pole::DocumentationScreen>());
}

TEST_F(ImagesScreenTest, GapsArePackedBeforeTheSlotsAreShown) {
    storePhoto(1, "one.png");
    storePhoto(3, "three.png");
    showImages();
    EXPECT_EQ(buttons(), (QStringList{"Back to Notes", "Delete image 1", "Delete image 2", "Image 3"}));
    EXPECT_EQ(stored("image_1_data IS NOT NULL, image_2_data IS NOT NULL, image_3_data IS NULL"), "1|1|1\n");
    EXPECT_TRUE(waitUntil([this] {
        auto* thumb = contentPanel()->findChild<QLabel*>("thumbnail2");
        return thumb && !thumb->pixmap().isNull();
    }));
    shoot("images");

    // A slot with only a file path counts as taken.
    {
        const auto records = norv::test::openRecords();
        pole::Inspection record = records->loadInspection(recordId());
        record.fields["photo3"] = picture("three.png", Qt::blue).string();
        records->saveInspection(record);
    }
    reopen();
    showImages();
    EXPECT_EQ(buttons(), (QStringList{"Back to Notes", "Delete image 1", "Delete image 2", "Delete image 3"}));
}

// A camera-sized photo is scaled into the handheld width: the thumbnail,
// its delete button and the buttons below stay inside the screen.
TEST_F(ImagesScreenTest, ALargePhotoFitsTheScreen) {
    storePhoto(1, "big.png", Qt::darkCyan, {1600, 1200});
    showImages();
    QLabel* thumb = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        thumb = contentPanel()->findChild<QLabel*>("thumbnail1");
        return thumb && !thumb->pixmap().isNull();
    }));
    // Laid out one level of panels per pass.
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        settle();
    }
    QWidget* viewport = norv::test::pageScroller()->viewport();
    const QRect shown(thumb->mapTo(viewport, QPoint(0, 0)), thumb->size());
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), viewport->width()) << "the thumbnail is " << shown.width() << " px wide";
    EXPECT_GT(shown.height(), 100) << "the thumbnail is " << shown.height() << " px high";
    norv::test::expectHandheldLayout("images with a large photo");
    shoot("images-large-photo");
}

TEST_F(ImagesScreenTest, AddingFromAFileFillsTheSlotAndRebuilds) {
    fileChooser->answers.push_back(picture("pole.jpg", Qt::green));  // a PNG under a JPEG name
    showImages();
    widget<QAbstractButton>("Image 1")->setFocus();
    QTest::mouseClick(widget<QAbstractButton>("Image 1"), Qt::LeftButton);
    ASSERT_TRUE(pressDialogButton("Image from file"));
    EXPECT_TRUE(waitUntil([this] { return widget("Delete image 1") != nullptr; }));
    EXPECT_EQ(stored("image_1_mime"), "image/png\n");
    EXPECT_NE(widget("Image 2"), nullptr);
    EXPECT_EQ(status(), "Image saved in the local database.");
    // The button that adds the next photo has the focus the first one had.
    EXPECT_TRUE(waitUntil([this] {
        QWidget* next = widget("Image 2");
        return next && next->window()->focusWidget() == next;
    }));
}

TEST_F(ImagesScreenTest, DeleteAsksThenShiftsTheLaterPhotosDown) {
    storePhoto(1, "one.png");
    storePhoto(2, "two.png");
    showImages();
    QTest::mouseClick(widget<QAbstractButton>("Delete image 1"), Qt::LeftButton);
    ASSERT_TRUE(pressDialogButton("Yes"));
    EXPECT_TRUE(waitUntil([this] { return widget("Image 2") != nullptr; }));
    EXPECT_EQ(buttons(), (QStringList{"Back to Notes", "Delete image 1", "Image 2"}));
    EXPECT_EQ(stored("image_1_data IS NOT NULL, image_2_data IS NULL"), "1|1\n");
}

}  // namespace
