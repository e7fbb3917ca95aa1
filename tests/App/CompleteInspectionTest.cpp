#include "RecordFlowFixture.h"

#include "App/ui/DocumentationScreen.h"
#include "App/ui/HomeScreen.h"
#include "HandheldChecks.h"
#include "Occupying.h"
#include "OwnRecordEntry.h"
#include "RecordSteps.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <optional>
#include <string>

namespace {
using norv::test::openDialog;
using norv::test::pressDialogButton;
using norv::test::showing;
using norv::test::waitForDialog;
using norv::test::waitUntil;

class CompleteInspectionTest : public norv::test::RecordFlowTest {
protected:
    CompleteInspectionTest() { showNotes(); }
    // NOTES as the crew opens it: HOME's start button, then POLE's NEXT.
    void showNotes() { EXPECT_TRUE(norv::test::notesFromHome()) << "NOTES opens"; }
    std::int64_t recordId() const { return std::stoll(query("SELECT max(id) FROM inspections;")); }
    // The program starts again, on NOTES, on its record as `change` left it
    // in the records file.
    void restartWith(const std::function<void(pole::Inspection&)>& change) {
        {
            const auto records = norv::test::openRecords();
            pole::Inspection record = records->loadInspection(recordId());
            change(record);
            records->saveInspection(record);
        }
        restart();
        showNotes();
    }
    void finish() {
        QAbstractButton* button = widget<QAbstractButton>("Finished - save inspection");
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Makes the record's media folder a file, so that the drawing cannot be saved.
    std::filesystem::path blockMedia() {
        const auto media = pole::dataDirectory() / "media" / std::to_string(recordId());
        std::filesystem::create_directories(media.parent_path());
        norv::test::writeFile(media, "in the way");
        return media;
    }
};

TEST_F(CompleteInspectionTest, CompletedRecordReturnsHomeWithTheStatus) {
    restartWith([](pole::Inspection& record) { record.fields["header_township"] = "12N"; });
    // NOTES scrolled to its end, where the finish button is.
    QScrollBar* bar = norv::test::pageScroller()->verticalScrollBar();
    bar->setValue(bar->maximum());
    finish();
    EXPECT_TRUE(waitUntil([] { return showing<pole::HomeScreen>(); }));
    EXPECT_EQ(status(), "Inspection saved.");
    shoot("completed-home");
    EXPECT_TRUE(statusShown());
    // HOME opens at its top, the status with it.
    EXPECT_EQ(norv::test::pagePlace(nullptr).offset, 0);
    EXPECT_TRUE(norv::test::statusInSight());
    EXPECT_EQ(stored("status, header_township IS NULL"), "Completed|1\n");
    EXPECT_EQ(std::filesystem::path(stored("drawing_path")).filename(), "drawing-a.bmp\n");
    // The record the screens work on is the completed one: saved again, it
    // keeps the typed township of drafts out and has no calculator layer.
    ASSERT_TRUE(norv::test::headerFromHome());
    ASSERT_TRUE(norv::test::continueFromHeader());
    EXPECT_EQ(stored("status, header_township IS NULL, calculator_layer"), "Completed|1|\n");
}

TEST_F(CompleteInspectionTest, BusyRefusesWithoutWaiting) {
    // IMAGES waiting for the file of a photo; back on NOTES meanwhile, its
    // finish button is pressed.
    const norv::test::ChoosingPhoto choosing(fileChooser);
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Back to Notes")));
    ASSERT_TRUE(showing<pole::DocumentationScreen>());
    const QString screen = norv::test::mainWindow()->windowTitle();
    finish();
    settle();
    EXPECT_EQ(status(), "Wait for GPS or camera operation to finish.");
    EXPECT_TRUE(statusShown());
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(norv::test::mainWindow()->windowTitle(), screen) << "the screen stays";
    EXPECT_EQ(stored("status"), "Draft\n");
}

TEST_F(CompleteInspectionTest, FailedDrawingStopsAndTheCadastralWarningShowsOncePerChange) {
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.checkGpsCadastral = true; });
    restartWith([](pole::Inspection& record) {
        record.header.township = 12;
        record.header.range_number = 5;
        record.header.section = 9;
    });
    const auto blocker = blockMedia();

    finish();
    EXPECT_EQ(dismissDialog(),
              "GPS/Cadastral warning - may continue|"
              "No coordinates are recorded. The cadastral location cannot be checked.");
    EXPECT_TRUE(waitUntil([this] { return status().startsWith("Drawing save failed: "); }));
    EXPECT_TRUE(statusShown());
    EXPECT_EQ(stored("status"), "Draft\n");

    // Same key: no dialog the second time.
    norv::test::statusLabel()->clear();
    finish();
    EXPECT_TRUE(waitUntil([this] { return status().startsWith("Drawing save failed: "); }));
    EXPECT_EQ(openDialog(), nullptr);

    // New coordinates make a new key.
    pole::GpsReading reading;
    reading.latitude = 44.5;
    reading.longitude = -93.25;
    restartWith([&](pole::Inspection& record) { record.gps = reading; });
    finish();
    EXPECT_TRUE(dismissDialog().startsWith("GPS/Cadastral warning - may continue|"));

    std::filesystem::remove(blocker);
    finish();
    EXPECT_TRUE(waitUntil([] { return showing<pole::HomeScreen>(); }));
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(stored("status"), "Completed\n");
}

TEST_F(CompleteInspectionTest, NoTownshipGroupNoCadastralDialog) {
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.checkGpsCadastral = true; });
    showNotes();
    blockMedia();
    finish();
    EXPECT_TRUE(waitUntil([this] { return status().startsWith("Drawing save failed: "); }));
    EXPECT_EQ(openDialog(), nullptr);
}

// Completing in record entry alone, where asking for HOME leaves NOTES
// shown, for what no person reaches in the program: a record on NOTES that
// the record check would have refused, and NOTES' CLEAR after completion.
class OwnCompletionTest : public norv::test::ScreenTest {
protected:
    OwnCompletionTest() {
        norv::test::RecordFlowTest::seedDraft();
        room.emplace(fakes);
        recordId = std::stoll(stored("max(id)"));
        room->useRecord(recordId);
        room->entry().showPole();
        EXPECT_TRUE(norv::test::notesFromPole()) << "NOTES opens";
    }
    ~OwnCompletionTest() override {
        if (pole::ui::ContentDialog* dialog = openDialog()) dialog->reject();
        norv::test::dialogsClosed();
    }
    std::string stored(const std::string& columns) const {
        return norv::test::sqlite(pole::dataDirectory() / "inspections.sqlite3",
                                  "SELECT " + columns + " FROM inspections" +
                                      (recordId ? " WHERE id=" + std::to_string(recordId) : std::string()));
    }
    bool finish() { return norv::test::pressShown(QStringLiteral("Finished - save inspection")); }

    norv::test::AppFakes fakes;
    std::optional<norv::test::OwnRecordEntry> room;
    std::int64_t recordId = 0;
};

TEST_F(OwnCompletionTest, AllRefusalsInOneDialogAndNothingChanges) {
    // The record as the records file holds it after an earlier session.
    {
        const auto records = norv::test::openRecords();
        pole::Inspection record = records->loadInspection(recordId);
        record.header.location.clear();
        record.fields.erase("species");
        record.fields["vintage"] = "12";
        records->saveInspection(record);
    }
    room->useRecord(recordId);
    ASSERT_TRUE(finish());
    ASSERT_NE(waitForDialog(), nullptr);
    norv::test::screenshot("cannot-complete");
    norv::test::expectDialogFits("cannot complete");
    pole::ui::ContentDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    auto* text = qobject_cast<QLabel*>(dialog->content());
    const QString shown = norv::test::titleOf(dialog) + "|" + (text ? text->text() : QString());
    EXPECT_TRUE(shown.startsWith("Cannot complete inspection|")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Enter a map number, a location, or a complete township/range/section group."));
    EXPECT_GE(shown.count('\n'), 2) << shown.toStdString();
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    ASSERT_TRUE(norv::test::dialogsClosed());
    EXPECT_TRUE(showing<pole::DocumentationScreen>());
    EXPECT_EQ(room->homesShown(), 0);
    EXPECT_EQ(stored("status"), "Draft\n");
    EXPECT_EQ(stored("drawing_path"), "\n");  // stopped before the drawing
}

TEST_F(OwnCompletionTest, TheCompletedRecordsCanvasIsReleased) {
    ASSERT_TRUE(finish());
    ASSERT_TRUE(waitUntil([this] { return room->homesShown() == 1; }));
    EXPECT_EQ(room->status(), "Inspection saved.");
    const std::string completed = stored("*");
    EXPECT_EQ(stored("status, calculator_layer"), "Completed|\n");
    // NOTES stays shown here: its CLEAR reaches no drawing of the completed record.
    ASSERT_TRUE(showing<pole::DocumentationScreen>());
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Clear drawing")));
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(stored("status, calculator_layer"), "Completed|\n");
    EXPECT_EQ(stored("*"), completed);
}

}  // namespace
