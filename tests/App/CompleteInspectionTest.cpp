#include "RecordFlowFixture.h"

#include "App/ui/DocumentationScreen.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace {

using norv::test::openDialog;
using norv::test::pressDialogButton;
using norv::test::waitForDialog;
using norv::test::waitUntil;

class CompleteInspectionTest : public norv::test::RecordFlowTest {
protected:
    CompleteInspectionTest() {
        app.context().navigator().showDocumentation();
        settle();
    }
    void finish() {
        QAbstractButton* button = widget<QAbstractButton>("Finished - save inspection");
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Makes the record's media folder a file, so that the drawing cannot be saved.
    std::filesystem::path blockMedia() {
        const auto media = pole::dataDirectory() / "media" / std::to_string(app.context().current().id);
        std::filesystem::create_directories(media.parent_path());
        norv::test::writeFile(media, "in the way");
        return media;
    }
};

TEST_F(CompleteInspectionTest, CompletedRecordReturnsHomeWithTheStatus) {
    app.context().current().fields["header_township"] = "12N";
    app.context().actions().saveCurrentInspection();
    finish();
    EXPECT_TRUE(waitUntil([this] { return app.context().screens().current() == pole::ScreenId::Home; }));
    EXPECT_EQ(status(), "Inspection saved.");
    shoot("completed-home");
    EXPECT_TRUE(statusShown());
    EXPECT_EQ(app.context().current().status, pole::InspectionStatus::Completed);
    EXPECT_EQ(stored("status, header_township IS NULL"), "Completed|1\n");
    EXPECT_EQ(std::filesystem::path(stored("drawing_path")).filename(), "drawing-a.bmp\n");
    // The canvas is released: CLEAR reaches no drawing of the completed record.
    app.context().actions().clearDrawing();
    EXPECT_EQ(pole::inspectionFieldText(app.context().current(), "calculator_layer"), "");
    EXPECT_EQ(stored("status"), "Completed\n");
}

TEST_F(CompleteInspectionTest, BusyRefusesWithoutWaiting) {
    app.context().setBusy(true);
    finish();
    EXPECT_EQ(status(), "Wait for GPS or camera operation to finish.");
    EXPECT_TRUE(statusShown());
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(app.context().screens().current(), pole::ScreenId::Documentation);
    EXPECT_EQ(stored("status"), "Draft\n");
}

TEST_F(CompleteInspectionTest, AllRefusalsInOneDialogAndNothingChanges) {
    app.context().current().header.location.clear();
    app.context().current().fields.erase("species");
    app.context().current().fields["vintage"] = "12";
    app.context().actions().saveCurrentInspection();
    finish();
    ASSERT_NE(waitForDialog(), nullptr);
    shoot("cannot-complete");
    norv::test::expectDialogFits(app, "cannot complete");
    const QString shown = dismissDialog();
    EXPECT_TRUE(shown.startsWith("Cannot complete inspection|")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Enter a map number, a location, or a complete township/range/section group."));
    EXPECT_GE(shown.count('\n'), 2) << shown.toStdString();
    EXPECT_EQ(app.context().screens().current(), pole::ScreenId::Documentation);
    EXPECT_EQ(stored("status"), "Draft\n");
    EXPECT_EQ(stored("drawing_path"), "\n");  // stopped before the drawing
}

TEST_F(CompleteInspectionTest, FailedDrawingStopsAndTheCadastralWarningShowsOncePerChange) {
    norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) { s.checkGpsCadastral = true; });
    app.context().current().header.township = 12;
    app.context().current().header.range_number = 5;
    app.context().current().header.section = 9;
    app.context().actions().saveCurrentInspection();
    const auto blocker = blockMedia();

    finish();
    EXPECT_EQ(dismissDialog(),
              "GPS/Cadastral warning - may continue|"
              "No coordinates are recorded. The cadastral location cannot be checked.");
    EXPECT_TRUE(waitUntil([this] { return status().startsWith("Drawing save failed: "); }));
    EXPECT_TRUE(statusShown());
    EXPECT_EQ(stored("status"), "Draft\n");

    // Same key: no dialog the second time.
    norv::test::statusLine(app.context())->clear();
    finish();
    EXPECT_TRUE(waitUntil([this] { return status().startsWith("Drawing save failed: "); }));
    EXPECT_EQ(openDialog(), nullptr);

    // New coordinates make a new key.
    pole::GpsReading reading;
    reading.latitude = 44.5;
    reading.longitude = -93.25;
    app.context().current().gps = reading;
    app.context().actions().saveCurrentInspection();
    finish();
    EXPECT_TRUE(dismissDialog().startsWith("GPS/Cadastral warning - may continue|"));

    std::filesystem::remove(blocker);
    finish();
    EXPECT_TRUE(waitUntil([this] { return app.context().screens().current() == pole::ScreenId::Home; }));
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(stored("status"), "Completed\n");
}

TEST_F(CompleteInspectionTest, NoTownshipGroupNoCadastralDialog) {
    norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) { s.checkGpsCadastral = true; });
    blockMedia();
    finish();
    EXPECT_TRUE(waitUntil([this] { return status().startsWith("Drawing save failed: "); }));
    EXPECT_EQ(openDialog(), nullptr);
}

}  // namespace
