/*
 * Drives the drawing of one inspection record with simulated mouse strokes and dialog answers,
 * then checks the effect in several places: the record in memory, the row in SQLite, the bitmap on
 * disk and the status line. The fixture plays the host screen, so the drawing reaches the record
 * and the screen through the pointers and callbacks handed to it. Tests set the record's fields
 * before opening the canvas, because opening is what loads the strokes. Clearing runs through a
 * question when the record has a calculator diagram, so those tests wait for the dialog to appear
 * and to go away.
 */
#include "Documentation/ui/Drawing.h"
#include "Documentation/ui/RecordDrawing.h"
#include "RecordWritesInto.h"
#include "RecordFields.h"
#include "Records/Database.h"
#include "Records/MediaPaths.h"
#include "ScreenTest.h"
#include "UI/ui/ContentDialog.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace norv::test;
using pole::ui::RecordDrawing;

const QString saved = QString::fromUtf8("Drawing saved locally (1024 \u00d7 1024).");

// A record screen: its window, database, current record and status line,
// and the drawing of the record placed in the window.
struct RecordDrawingTest : ScreenTest {
    // Members are built in this order and destroyed in reverse: the record needs the database, and
    // the drawing, which holds pointers to the window and the record, has to go first.
    QWidget window;
    pole::Database database{dataFolder() / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false};
    pole::Inspection current = database.createInspection();
    QString status;
    int failuresReported = 0;  // the host told that a save failed
    bool dialogOpen = false;
    std::unique_ptr<RecordDrawing> drawing;

    RecordDrawingTest() {
        window.resize(300, 300);
        new QVBoxLayout(&window);
        drawing = std::make_unique<RecordDrawing>(pole::ui::DrawingHost{
            &window, &current,
            norv::test::writesInto(current, database, [this] { status = QStringLiteral("Saved locally."); }),
            dataFolder(), [](pole::ui::ContentDialog& dialog) { return pole::ui::showContentDialog(dialog); },
            [this] { return dialogOpen; },
            [this](const QString& text) { status = text; },
            [](const pole::Inspection&) { return pole::decay::Layer{}; }, [this] { ++failuresReported; }});
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The fixed 224 pixel side sets the scale for the mouse positions in these tests: the canvas
    // is 1024 units wide, so pixel 112 becomes 112 * 1024 / 224 = 512.
    QWidget* open(pole::decay::Layer layer = {}) {
        QWidget* canvas = drawing->open(std::move(layer)).root();
        canvas->setFixedSize(224, 224);
        window.layout()->addWidget(canvas);
        canvas->show();
        return canvas;
    }
    void stroke(QWidget* canvas, QPoint from, QPoint to) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    }
    std::filesystem::path bitmap(const char* name) const {
        return pole::mediaFolderOf(dataFolder()) / std::to_string(current.id) / name;
    }
    // Reads the row through a separate SQLite query, so it shows what was really written, not what
    // the record holds in memory. The output ends in a newline, which expected values must
    // include.
    std::string stored(const std::string& column) const {
        return sqlite(dataFolder() / "inspections.sqlite3",
                      "SELECT " + column + " FROM inspections WHERE id=" + std::to_string(current.id) + ";");
    }
};

TEST_F(RecordDrawingTest, EachStrokeSavesTextAndBitmap) {
    // A mark from an earlier session, to show that a new stroke is appended after it and does not
    // replace it.
    current.fields["drawing_strokes"] = "70|512,300 ;";
    QWidget* canvas = open();
    EXPECT_EQ(drawing->drawing()->strokes().size(), 1U);

    stroke(canvas, {112, 112}, {156, 112});
    // The drag ends at pixel 156, and 156 * 1024 / 224 = 713.142857, written with six significant
    // digits as 713.143.
    EXPECT_EQ(fieldOf(current.fields, "drawing_strokes"), "70|512,300 ;35|512,512 713.143,512 ;");
    EXPECT_EQ(fieldOf(current.fields, "drawing_path"), bitmap("drawing-a.bmp").string());
    // Has to be the drawing's own message, not the "Saved locally." that the record's write
    // callback sets.
    EXPECT_EQ(status, saved);
    EXPECT_FALSE(drawing->saveFailed());
    EXPECT_EQ(stored("drawing_strokes"), "70|512,300 ;35|512,512 713.143,512 ;\n");
    EXPECT_EQ(stored("length(drawing_data)"),
              std::to_string(std::filesystem::file_size(bitmap("drawing-a.bmp"))) + "\n");

    // Saves alternate between two file names, so the bitmap the record points to is still whole
    // while the next one is being written.
    stroke(canvas, {112, 150}, {112, 160});
    EXPECT_EQ(fieldOf(current.fields, "drawing_path"), bitmap("drawing-b.bmp").string());

    // The next bitmap cannot be written: the record keeps drawing-b.
    std::filesystem::remove(bitmap("drawing-a.bmp"));
    // A directory under the next file name makes the write fail. The old file has to be removed
    // first, since a directory cannot be created over it.
    std::filesystem::create_directory(bitmap("drawing-a.bmp"));
    EXPECT_EQ(failuresReported, 0);
    stroke(canvas, {90, 112}, {80, 112});
    EXPECT_TRUE(drawing->saveFailed());
    EXPECT_EQ(status, "Drawing save failed: Unable to save drawing bitmap");
    EXPECT_EQ(failuresReported, 1);
    EXPECT_EQ(fieldOf(current.fields, "drawing_path"), bitmap("drawing-b.bmp").string());
}

TEST_F(RecordDrawingTest, SaveWithoutAnOpenCanvas) {
    // No canvas was opened, so the bitmap has to be made from the text passed in.
    drawing->saveDrawing("35|512,512 ;");
    EXPECT_FALSE(drawing->saveFailed());
    EXPECT_EQ(status, saved);
    EXPECT_TRUE(std::filesystem::is_regular_file(bitmap("drawing-a.bmp")));
}

TEST_F(RecordDrawingTest, ClearWithoutCalculatorDiagramAsksNothing) {
    current.fields["drawing_strokes"] = "35|512,512 ;";
    current.fields["calculator_layer"] = "";
    // A triangle is on the canvas, yet no question follows: the record's calculator_layer field
    // decides that, and here it is empty. Clearing still removes the triangle and stores "0".
    open({{{-0.5, -0.5}, {0.5, -0.5}, {0, 0.5}}});
    drawing->clearDrawing();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(fieldOf(current.fields, "calculator_layer"), "0");
    EXPECT_EQ(fieldOf(current.fields, "drawing_strokes"), "");
    EXPECT_TRUE(drawing->drawing()->strokes().empty());
    EXPECT_TRUE(drawing->drawing()->layer().empty());
    EXPECT_EQ(stored("calculator_layer"), "0\n");
    EXPECT_EQ(status, saved);
}

TEST_F(RecordDrawingTest, ClearWithCalculatorDiagramAsksFirst) {
    current.fields["drawing_strokes"] = "35|512,512 ;";
    current.fields["calculator_layer"] = "1";
    open({{{-0.5, -0.5}, {0.5, -0.5}, {0, 0.5}}});

    drawing->clearDrawing();
    // QPointer turns null when the dialog is destroyed, which lets the waits below see that the
    // question is gone without touching a deleted object.
    QPointer<pole::ui::ContentDialog> question = waitForDialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(norv::test::titleOf(question), "Clear drawing?");
    const QLabel* text = question->content() ? qobject_cast<QLabel*>(question->content()) : nullptr;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Clear both the calculator diagram and manual marks? Eff Circ and disposition will "
                            "remain unchanged.");
    ASSERT_TRUE(pressDialogButton("Cancel"));
    // The question goes away once the clear action has finished.
    ASSERT_TRUE(waitUntil([&] { return question.isNull(); }));
    EXPECT_EQ(fieldOf(current.fields, "calculator_layer"), "1");
    EXPECT_EQ(drawing->drawing()->strokes().size(), 1U);

    // Return as the question opens answers its default, Cancel.
    drawing->clearDrawing();
    question = waitForDialog();
    EXPECT_EQ(norv::test::returnAsItOpens(question), "Cancel");
    ASSERT_TRUE(waitUntil([&] { return question.isNull(); }));
    EXPECT_EQ(drawing->drawing()->strokes().size(), 1U);

    drawing->clearDrawing();
    ASSERT_TRUE(pressDialogButton("Clear"));
    ASSERT_TRUE(waitUntil([&] { return drawing->drawing()->strokes().empty(); }));
    EXPECT_EQ(fieldOf(current.fields, "calculator_layer"), "0");
    EXPECT_TRUE(drawing->drawing()->layer().empty());
    EXPECT_EQ(fieldOf(current.fields, "drawing_strokes"), "");
    EXPECT_EQ(status, saved);
}

TEST_F(RecordDrawingTest, ClearDoesNothingWhileADialogIsOpenOrAfterARecordSwitch) {
    current.fields["drawing_strokes"] = "35|512,512 ;";
    current.fields["calculator_layer"] = "1";
    open();
    // The host reports another open dialog, so clearing must return without asking a second
    // question.
    dialogOpen = true;
    drawing->clearDrawing();
    EXPECT_EQ(openDialog(), nullptr);
    dialogOpen = false;

    drawing->clearDrawing();
    QPointer<pole::ui::ContentDialog> question = waitForDialog();
    ASSERT_NE(question, nullptr);
    // The host's pointer stays the same while the record behind it changes, so the clear action
    // has to notice the switch from the record itself, not from the pointer.
    current = database.createInspection();  // the screen moved on to another record
    // Set to "1" so that clearing the wrong record would show up as "0".
    current.fields["calculator_layer"] = "1";
    ASSERT_TRUE(pressDialogButton("Clear"));
    ASSERT_TRUE(waitUntil([&] { return question.isNull(); }));
    EXPECT_EQ(fieldOf(current.fields, "calculator_layer"), "1");
    EXPECT_EQ(drawing->drawing()->strokes().size(), 1U);

    drawing->close();
    drawing->clearDrawing();  // no canvas open
    EXPECT_EQ(openDialog(), nullptr);
}

}  // namespace
