#include "RecordFlowFixture.h"

#include "App/ui/DocumentationScreen.h"
#include "Entry/ui/NotesBox.h"
#include "HandheldChecks.h"
#include "RecordSteps.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

namespace {

using norv::test::contentPanel;
using norv::test::pressDialogButton;
using norv::test::runCommand;
using norv::test::shellQuote;
using norv::test::showing;
using norv::test::waitForDialog;
using norv::test::waitUntil;

class NotesScreenTest : public norv::test::RecordFlowTest {
protected:
    // NOTES as the crew opens it: from HOME by way of the pole screen.
    void showNotes() { ASSERT_TRUE(norv::test::notesFromHome()) << "NOTES opens"; }
    // The program starts again on its record as `change` left it in the
    // records file.
    void restartWith(const std::function<void(pole::Database&, pole::Inspection&)>& change) {
        {
            const auto records = norv::test::openRecords();
            pole::Inspection record = records->loadInspection(std::stoll(query("SELECT max(id) FROM inspections;")));
            change(*records, record);
        }
        restart();
        settle();
    }
    pole::ui::NotesBox* comments() const { return widget<pole::ui::NotesBox>("COMMENTS"); }
    QWidget* canvas() const { return widget("Decay diagram"); }
    QString line(const char* name) const { return labelText(name); }
    void drawStroke() {
        QWidget* target = canvas();
        ASSERT_NE(target, nullptr);
        const int side = target->width();
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(side / 3, side / 2));
        QTest::mouseMove(target, QPoint(side / 2, side / 2));
        QTest::mouseMove(target, QPoint(2 * side / 3, side / 2));
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(2 * side / 3, side / 2));
    }
    // The brush width of the record's last stroke, as stored with it.
    std::string lastStrokeWidth() const {
        std::string text = stored("drawing_strokes");
        text.pop_back();  // the tool's line end
        if (!text.empty() && text.back() == ';') text.pop_back();
        const std::size_t start = text.rfind(';');
        const std::string last = text.substr(start == std::string::npos ? 0 : start + 1);
        return last.substr(0, last.find('|'));
    }
};

TEST_F(NotesScreenTest, CommentsAreSavedOnEveryChangeUnderTheNotesRule) {
    showNotes();
    EXPECT_TRUE(showing<pole::DocumentationScreen>());
    ASSERT_NE(comments(), nullptr);
    comments()->setFocus();
    QTest::keyClicks(comments(), "5'6\"");
    EXPECT_EQ(comments()->text(), "5'6\"");  // the box keeps what was typed
    EXPECT_EQ(stored("notes"), "5\u20326\u2033\n");

    QTest::keyClicks(comments(), "`");
    EXPECT_EQ(status(), "Notes cannot contain control characters or backticks");
    EXPECT_TRUE(statusShown());
    EXPECT_EQ(stored("notes"), "5\u20326\u2033\n");
    QTest::keyClick(comments(), Qt::Key_Backspace);
    QTest::keyClicks(comments(), " x");
    EXPECT_EQ(stored("notes"), "5\u20326\u2033 x\n");

    // Past 255 UTF-16 units nothing more goes in, pasted or typed.
    comments()->setText(QString(254, QLatin1Char('a')));
    QTest::keyClicks(comments(), "bcd");
    EXPECT_EQ(comments()->text().size(), 255);
    EXPECT_EQ(stored("length(notes)"), "255\n");
}

TEST_F(NotesScreenTest, TransformersClickedTwiceStoresOneThenZero) {
    showNotes();
    QAbstractButton* box = nullptr;
    for (auto* candidate : contentPanel()->findChildren<QAbstractButton*>())
        if (candidate->text() == "Transformer(s)") box = candidate;
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    // Anywhere on the 48 px row: far right of the caption, then its top edge.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 2, box->height() / 2));
    EXPECT_EQ(stored("transformers"), "1\n");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, 1));
    EXPECT_EQ(stored("transformers"), "0\n");
}

// NOTES hides the status line; a refused save of a change made there is
// shown in it, with the reason, however the change was made.
TEST_F(NotesScreenTest, ARefusedSaveIsShownWhereTheCrewSeesIt) {
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"COMMENTS", [this] { QTest::keyClicks(comments(), "x"); }},
        {"Transformer(s)",
         [this] {
             for (auto* box : contentPanel()->findChildren<QAbstractButton*>())
                 if (box->text() == "Transformer(s)") QTest::mouseClick(box, Qt::LeftButton);
         }},
    };
    // NOTES opens by way of saves of the record: it is shown before the
    // saves are refused, and again by way of IMAGES, which saves nothing.
    showNotes();
    query("CREATE TRIGGER refuse_update BEFORE UPDATE ON inspections BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
    bool first = true;
    for (const auto& [what, change] : changes) {
        if (!first) {
            ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Images"))) << what;
            ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Back to Notes"))) << what;
        }
        first = false;
        ASSERT_TRUE(showing<pole::DocumentationScreen>()) << what;
        ASSERT_FALSE(statusShown()) << what << ": NOTES starts without the status line";
        change();
        EXPECT_EQ(status(), "Save failed: disk is full") << what;
        EXPECT_TRUE(statusShown()) << what;
    }
    shoot("notes-save-refused");
}

TEST_F(NotesScreenTest, PositionAndAcquireFollowTheGpsSetting) {
    showNotes();
    EXPECT_EQ(widget("Acquire GPS"), nullptr);
    EXPECT_EQ(contentPanel()->findChild<QLabel*>("latitude"), nullptr);

    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.gpsEnabled = true; });
    showNotes();
    EXPECT_NE(widget("Acquire GPS"), nullptr);
    EXPECT_EQ(line("latitude"), "Latitude: ?");
    EXPECT_EQ(line("longitude"), "Longitude: ?");

    pole::GpsReading reading;
    reading.latitude = 44.5;
    reading.longitude = -93.25;
    restartWith([&](pole::Database& records, pole::Inspection& record) { records.setGpsPosition(record.id, reading); });
    showNotes();
    EXPECT_EQ(line("latitude"), "Latitude: 44.500000");
    EXPECT_EQ(line("longitude"), "Longitude: -93.250000");
}

TEST_F(NotesScreenTest, StrokeSavesStrokesAndBitmapAndTheBrushChoiceStays) {
    showNotes();
    drawStroke();
    shoot("notes");
    EXPECT_EQ(stored("drawing_strokes <> ''"), "1\n");
    std::string path = stored("drawing_path");
    path.pop_back();
    EXPECT_EQ(std::filesystem::path(path).filename(), "drawing-a.bmp");
    EXPECT_EQ(stored("length(drawing_data)"), std::to_string(std::filesystem::file_size(path)) + "\n");
    EXPECT_EQ(runCommand("identify -format '%m %wx%h' " + shellQuote(path)).output, "BMP3 1024x1024");

    QAbstractButton* larger = widget<QAbstractButton>("Larger Brush");
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(lastStrokeWidth(), "35");
    QTest::mouseClick(larger, Qt::LeftButton);
    drawStroke();
    EXPECT_EQ(lastStrokeWidth(), "70");
    showNotes();  // built again: the choice holds
    EXPECT_TRUE(widget<QAbstractButton>("Larger Brush")->isChecked());
    drawStroke();
    EXPECT_EQ(lastStrokeWidth(), "70");
    // And across other screens.
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Images")));
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Back to Notes")));
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Back to Pole Info")));
    ASSERT_TRUE(showing<pole::PoleScreen>());
    showNotes();
    EXPECT_TRUE(widget<QAbstractButton>("Larger Brush")->isChecked());
    drawStroke();
    EXPECT_EQ(lastStrokeWidth(), "70");

    // CLEAR without the calculator diagram clears at once and saves.
    QTest::mouseClick(widget<QAbstractButton>("Clear drawing"), Qt::LeftButton);
    EXPECT_EQ(stored("drawing_strokes"), "\n");
}

TEST_F(NotesScreenTest, CodesAppendAbbreviationsToTheComments) {
    showNotes();
    QTest::keyClicks(comments(), "pole");
    QTest::mouseClick(widget<QAbstractButton>("Comment abbreviations"), Qt::LeftButton);
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "ABBREVIATIONS");
    shoot("abbreviations");
    // The shipped list's first entry.
    QAbstractButton* first = nullptr;
    for (auto* button : dialog->content()->findChildren<QAbstractButton*>())
        if (!first && !button->accessibleName().isEmpty()) first = button;
    ASSERT_NE(first, nullptr);
    const QString code = first->accessibleName().section(QLatin1Char(' '), 0, 0);
    first->click();
    EXPECT_EQ(comments()->text(), "pole " + code);
    EXPECT_EQ(stored("notes"), "pole " + code.toStdString() + "\n");
    EXPECT_TRUE(pressDialogButton("Dismiss"));
    EXPECT_TRUE(norv::test::dialogsClosed());
}

TEST_F(NotesScreenTest, DamagedCalculatorStateStillShowsTheScreen) {
    restartWith([](pole::Database& records, pole::Inspection& record) {
        record.fields["calculator_layer"] = "1";
        record.fields["calculator_input"] = "not a calculator state";
        records.saveInspection(record);
    });
    showNotes();
    bool reported = false;
    for (auto* label : contentPanel()->findChildren<QLabel*>())
        reported = reported || label->text().startsWith("Calculator layer unavailable: ");
    EXPECT_TRUE(reported);
    EXPECT_NE(canvas(), nullptr);
}

}  // namespace

// A stroke leaves the page where the person had it, from its top or its
// end: the saved drawing is written to the status line, which NOTES hides;
// a drawing that cannot be saved shows it, and the page stays too.
TEST_F(NotesScreenTest, AStrokeLeavesThePageWhereItIs) {
    showNotes();
    QCoreApplication::processEvents();
    QScrollBar* bar = norv::test::pageScroller()->verticalScrollBar();
    struct Case {
        const char* what;
        bool atEnd;
        bool mediaBlocked;
    };
    for (const Case& c : {Case{"at the top", false, false}, Case{"at the end", true, false},
                          Case{"failing, at the end", true, true}}) {
        SCOPED_TRACE(c.what);
        if (c.mediaBlocked) {
            const auto media = pole::dataDirectory() / "media" / std::to_string(recordId);
            std::filesystem::remove_all(media);
            norv::test::writeFile(media, "in the way");
        }
        bar->setValue(c.atEnd ? bar->maximum() : 0);
        QWidget* complete = widget("Finished - save inspection");
        const norv::test::PagePlace before = norv::test::pagePlace(canvas());
        const bool completeInSight = norv::test::inSight(complete);
        drawStroke();
        settle();
        EXPECT_EQ(norv::test::pagePlace(canvas()), before);
        // The line a failure shows takes its room from the bottom of the page.
        if (!c.mediaBlocked) {
            EXPECT_EQ(norv::test::inSight(complete), completeInSight) << "the complete button is covered";
        }
        if (c.mediaBlocked) {
            EXPECT_TRUE(status().startsWith("Drawing save failed: ")) << status().toStdString();
            EXPECT_TRUE(norv::test::statusInSight());
        } else {
            EXPECT_EQ(status(), QString::fromUtf8("Drawing saved locally (1024 \u00d7 1024)."));
            EXPECT_FALSE(statusShown());
        }
    }
}
