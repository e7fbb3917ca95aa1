/*
 * Drives the groundline drawing dialog with synthetic mouse, pen and touch input and checks what
 * reaches the record: its stroke text, its bitmap file and the calculator layer flag. A test makes
 * a draft, opens its diagram cell, draws in canvas widget pixels, and commits or dismisses. The
 * result is then read from the stored record, and the bitmap through ImageMagick's command line
 * tools, so the files are judged by a reader other than the application. Bitmaps are 1024 units
 * wide and the canvas 480 pixels, so expected positions are scaled by 1024 / 480.
 */
#include "FormTouch.h"
#include "MediaDialogFixture.h"

#include "Documentation/DrawingRaster.h"
#include "Documentation/StrokeText.h"

#include <QPointingDevice>
#include <QTabletEvent>

#include <algorithm>
#include <regex>

namespace {

namespace fs = std::filesystem;
using norv::test::MediaDialogTest;
using norv::test::anyDialog;
using norv::test::buttonsNamed;
using norv::test::dialogTitled;
using norv::test::press;
using norv::test::waitUntil;

// One device for the whole process, created at first use. The press, moves and release of a touch
// must name the same device to count as one sequence.
QPointingDevice* touchScreen() {
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

using norv::test::runCommand;
using norv::test::shellQuote;

// ImageMagick's reading of a bitmap: "BMP3 1024x1024". Read from standard
// input: ImageMagick takes the braces of the names for a part of the image.
std::string identify(const fs::path& file) {
    return runCommand("identify -format '%m %wx%h' - < " + shellQuote(file.string())).output;
}

// The red value (0 black, 1 white) of a bitmap's pixel, read by ImageMagick.
std::string redAt(const fs::path& file, int x, int y) {
    // The result is text, so the tests compare with "0" and "1"; a grey pixel would give a
    // fraction and match neither.
    return runCommand("convert - -format '%[fx:p{" + std::to_string(x) + "," + std::to_string(y) +
                      "}.r]' info: < " + shellQuote(file.string()))
        .output;
}

// Counts with the application's own parser, so the tests do not depend on how the stroke text is
// laid out.
std::size_t strokeCount(const std::string& text) { return pole::parseStrokes(text).size(); }

// Adds drawing input and bitmap checks to the media dialog fixture. The stroke helpers need an
// open drawing dialog, since they use canvas() without testing it for null.
class DrawingDialogTest : public MediaDialogTest {
protected:
    // The canvas of the open drawing dialog: 480 x 480 at this window size,
    // so a widget pixel is 1024 / 480 canvas units.
    QWidget* canvas() {
        // Looked up anew on each call, because every opening may bring a new dialog. The canvas
        // carries the same accessible name as the dialog's title; findChildren leaves out the
        // dialog itself, so the two are not confused.
        pole::ui::ContentDialog* dialog = dialogTitled(QStringLiteral("Groundline drawing"));
        if (!dialog) return nullptr;
        for (QWidget* each : dialog->findChildren<QWidget*>())
            if (each->accessibleName() == QStringLiteral("Groundline drawing") && each->isVisible()) return each;
        return nullptr;
    }
    void mouseStroke(QPoint from, QPoint to) {
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
        // The stop halfway gives the stroke a point between its ends, as a moving hand would.
        QTest::mouseMove(canvas(), (from + to) / 2);
        QTest::mouseMove(canvas(), to);
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to);
    }
    // Without `lift` the pen stays down.
    void penStroke(QPoint from, QPoint to, bool lift = true) {
        QPointingDevice pen(QStringLiteral("pen"), 41, QInputDevice::DeviceType::Stylus,
                            QPointingDevice::PointerType::Pen,
                            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
        // A move changes no button, so its `button` is NoButton while `buttons` still reports the
        // tip as held. The release is the other way round: the left button changes and none
        // remains down.
        const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QTabletEvent event(type, &pen, at, canvas()->mapToGlobal(at), 0.5, 0, 0, 0, 0, 0, {},
                               type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton, buttons);
            // sendEvent delivers before it returns, so the event and the position it carries may
            // live on the stack.
            QApplication::sendEvent(canvas(), &event);
        };
        send(QEvent::TabletPress, from, Qt::LeftButton);
        send(QEvent::TabletMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::TabletMove, to, Qt::LeftButton);
        if (lift) send(QEvent::TabletRelease, to, Qt::NoButton);
    }
    void touchStroke(QPoint from, QPoint to) {
        // The temporary sequence sends its event when it is destroyed at the end of the statement,
        // so these four lines are four separate events and not one combined event. The touch point
        // keeps the id 0 throughout, which makes them one finger.
        QTest::touchEvent(canvas(), touchScreen()).press(0, from);
        QTest::touchEvent(canvas(), touchScreen()).move(0, (from + to) / 2);
        QTest::touchEvent(canvas(), touchScreen()).move(0, to);
        QTest::touchEvent(canvas(), touchScreen()).release(0, to);
    }
    // COMMIT, then the draft the tap handler writes.
    bool commit() {
        // False means that the button could not be pressed or the editor did not close, so callers
        // assert on it before reading the stored record.
        if (!press(QStringLiteral("Groundline drawing"), QStringLiteral("COMMIT"))) return false;
        return editorClosed();
    }
    // The shown form control with that accessible name.
    QWidget* onForm(const QString& name) {
        // Searches again until the control appears, as the form may still be building it. If
        // several visible controls share the name, the last one found is returned; after the
        // timeout the result is null.
        QWidget* found = nullptr;
        waitUntil([&] {
            for (QWidget* each : host->findChildren<QWidget*>())
                if (each->accessibleName() == name && each->isVisible()) found = each;
            return found != nullptr;
        });
        return found;
    }
    // The two spaces belong to the name: for id 7 it is "diagram  record 7".
    static QString diagramCell(std::int64_t id) { return QStringLiteral("diagram  record %1").arg(id); }
    fs::path mediaFolder(std::int64_t id) const { return dataFolder() / "media" / std::to_string(id); }
    // A saved bitmap of one stroke across the disc, in the record's media folder.
    fs::path savedBitmap(std::int64_t id, const std::string& name) {
        // The folder has to exist before the bitmap is written, as a fresh draft need not have
        // one.
        fs::create_directories(mediaFolder(id));
        const fs::path file = mediaFolder(id) / name;
        // The stroke runs level at y 512 from x 300 to 724, which is why a later test looks for it
        // at 350,512.
        pole::rasterizeDrawing(file, pole::parseStrokes("35|300,512 724,512 ;"), {}, {});
        return file;
    }
};

TEST_F(DrawingDialogTest, MousePenAndTouchStrokesBecomeTheRecordsBitmap) {
    const pole::Inspection record = draft();
    ASSERT_TRUE(openAt(record.id, "diagram"));
    ASSERT_NE(canvas(), nullptr);
    EXPECT_EQ(canvas()->size(), QSize(480, 480)) << "800 high: the drawing area is 480";
    mouseStroke({150, 200}, {330, 200});
    touchStroke({180, 300}, {300, 300});
    // The pen is not lifted, so this stroke is still unfinished when COMMIT is pressed.
    penStroke({240, 150}, {240, 330}, false);
    ASSERT_TRUE(commit()) << "COMMIT takes the stroke still in progress too";

    // One from each input. A touch or pen contact that was also taken as a mouse stroke would
    // raise the count.
    EXPECT_EQ(strokeCount(stored(record.id, "drawing_strokes")), 3u);
    const fs::path bitmap = stored(record.id, "drawing_path");
    // Destroying the workspace makes it write the draft once more, which must find the drawing
    // already turned into a bitmap.
    workspace.reset();  // its last draft
    EXPECT_EQ(stored(record.id, "drawing_path"), bitmap.string())
        << "the draft turned the drawing into a bitmap: the next one writes none";
    // The braces hold 36 hexadecimal digits and dashes, the form in which Qt writes a UUID.
    EXPECT_TRUE(std::regex_match(bitmap.filename().string(),
                                 std::regex(R"(tablet-drawing-\{[0-9a-fA-F-]{36}\}\.bmp)")))
        << bitmap;
    EXPECT_EQ(bitmap.parent_path(), mediaFolder(record.id));
    EXPECT_EQ(identify(bitmap), "BMP3 1024x1024");
    // Widget pixel p is canvas unit p * 1024 / 480.
    EXPECT_EQ(redAt(bitmap, 512, 427), "0") << "the mouse stroke";
    // The pen went down x 240 from y 150 to 330, which is x 512 from y 320 to 704. At y 600 the
    // point lies on it, between the mouse stroke at 427 and the touch stroke at 640.
    EXPECT_EQ(redAt(bitmap, 512, 600), "0") << "the pen stroke";
    // The touch stroke lies at y 300, which is 640, from x 384 to 640. At x 448 the point is off
    // the pen stroke at 512.
    EXPECT_EQ(redAt(bitmap, 448, 640), "0") << "the touch stroke";
    EXPECT_EQ(redAt(bitmap, 700, 800), "1") << "no stroke there";
    // Committing the drawing stores it but does not complete the record.
    EXPECT_EQ(stored(record.id, "status"), "Draft");
}

// The stroke drawn and committed shows in the row's diagram cell once the
// record is saved: the cell's picture is dark where the stroke lies and
// light at the same place mirrored top to bottom (the disc's ring is
// symmetric, the stroke is not).
TEST_F(DrawingDialogTest, CommittedStrokeIsPreviewedInTheSavedRow) {
    const pole::Inspection record = draft();
    workspace->requestLeave("records");  // forgets the rows, so the next render reads them again
    workspace->render();
    auto* cell = qobject_cast<QAbstractButton*>(onForm(diagramCell(record.id)));
    ASSERT_NE(cell, nullptr);
    norv::test::touch(cell);
    // Tapping a cell of a row that is not being edited asks first; the drawing dialog opens only
    // after YES.
    ASSERT_TRUE(press(QStringLiteral("Edit Record?"), QStringLiteral("YES")));
    ASSERT_NE(canvas(), nullptr);
    ASSERT_TRUE(press(QStringLiteral("Groundline drawing"), QStringLiteral("Larger Brush")));
    // Widget y 140 of 480 is canvas y 299 of 1024; x from 256 to 768.
    mouseStroke({120, 140}, {360, 140});
    ASSERT_TRUE(commit());

    auto* save = qobject_cast<QAbstractButton*>(onForm(QStringLiteral("SAVE RECORD")));
    ASSERT_NE(save, nullptr);
    norv::test::touch(save);
    // The condition also does work: on each poll it answers a warning that offers Continue,
    // however many come one after another, until the record has left editing.
    ASSERT_TRUE(waitUntil([this] {
        if (auto* warning = anyDialog())
            if (!buttonsNamed(warning, QStringLiteral("Continue")).isEmpty())
                QTest::mouseClick(buttonsNamed(warning, QStringLiteral("Continue"))[0], Qt::LeftButton);
        return !workspace->isEditing();
    }));
    EXPECT_EQ(stored(record.id, "status"), "Completed");
    const fs::path bitmap = stored(record.id, "drawing_path");
    EXPECT_EQ(bitmap.parent_path(), mediaFolder(record.id));
    EXPECT_EQ(redAt(bitmap, 512, 299), "0") << "the saved bitmap has the stroke";

    QWidget* preview = onForm(QStringLiteral("Drawing"));
    ASSERT_NE(preview, nullptr) << "the saved row previews its drawing";
    // Found again instead of reusing the earlier pointer, whose row may have been replaced when
    // the record was saved.
    cell = qobject_cast<QAbstractButton*>(onForm(diagramCell(record.id)));
    ASSERT_NE(cell, nullptr);
    // geometry() is relative to the parent widget, so the comparison relies on the picture and the
    // cell having the same parent.
    EXPECT_TRUE(cell->geometry().contains(preview->geometry())) << "over the row's diagram cell";
    const QImage shown = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // At 12 pixels the rows looked at below are 2 to 4 for the stroke and 7 to 9 for its mirror
    // image. They stay inside the picture and apart from each other; a much smaller picture would
    // not guarantee that.
    ASSERT_GE(std::min(shown.width(), shown.height()), 12) << "large enough to see";
    // The bitmap is scaled into the middle of the picture.
    const double side = std::min(shown.width(), shown.height());
    // The square bitmap is centred and the rest is margin: a picture of 60 x 40 has a side of 40,
    // a left margin of 10 and none at the top.
    const double left = (shown.width() - side) / 2, top = (shown.height() - side) / 2;
    // Returns the darkest grey in a band three rows high, which allows for rounding in the
    // scaling. The columns from 35 to 65 percent are canvas x 358 to 666, well within the stroke's
    // 256 to 768. With a side of 100, canvas y 299 falls on row 29 and its mirror image 725 on row
    // 70.
    const auto darkest = [&](double canvasY) {
        int least = 255;
        const int y = static_cast<int>(top + canvasY / 1024 * side);
        for (int row = y - 1; row <= y + 1; ++row)
            for (int x = static_cast<int>(left + 0.35 * side); x <= static_cast<int>(left + 0.65 * side); ++x)
                least = std::min(least, qGray(shown.pixel(x, row)));
        return least;
    };
    // The limits lie far apart, so the blurring of a scaled stroke cannot make both places pass as
    // the same shade.
    EXPECT_LT(darkest(299), 128) << "the stroke";
    EXPECT_GT(darkest(1024 - 299), 200) << "no stroke there";
}

TEST_F(DrawingDialogTest, ClearingOverTheCalculatorLayerAsksFirst) {
    // The flag marks the two strokes as the calculator's layer, and that is what makes clearing
    // ask.
    const pole::Inspection record =
        draft({{"calculator_layer", "1"}, {"drawing_strokes", "35|400,400 600,600 ;35|400,600 600,400 ;"}});
    ASSERT_TRUE(openAt(record.id, "diagram"));
    ASSERT_TRUE(press(QStringLiteral("Groundline drawing"), QStringLiteral("Clear drawing")));
    ASSERT_NE(dialogTitled(QStringLiteral("Clear drawing?")), nullptr);
    ASSERT_TRUE(press(QStringLiteral("Clear drawing?"), QStringLiteral("Cancel")));
    // The question has to be gone before Clear drawing is pressed again, or the next lookup could
    // find the old one.
    ASSERT_TRUE(waitUntil([] { return !dialogTitled(QStringLiteral("Clear drawing?")); }));

    // DISMISS after a clear writes nothing.
    ASSERT_TRUE(press(QStringLiteral("Groundline drawing"), QStringLiteral("Clear drawing")));
    ASSERT_TRUE(press(QStringLiteral("Clear drawing?"), QStringLiteral("Clear")));
    ASSERT_TRUE(press(QStringLiteral("Groundline drawing"), QStringLiteral("DISMISS")));
    ASSERT_TRUE(editorClosed());
    // Read from the record open in the editor and not from the database: the dismissed dialog must
    // not have touched it in memory either.
    EXPECT_EQ(strokeCount(inspectionFieldText(openRecord(), "drawing_strokes")), 2u);
    EXPECT_EQ(inspectionFieldText(openRecord(), "calculator_layer"), "1");

    // The record is still being edited, so the cell is tapped directly; openAt() is for the first
    // opening.
    workspace->tap(record.id, "diagram");
    ASSERT_TRUE(press(QStringLiteral("Groundline drawing"), QStringLiteral("Clear drawing")));
    ASSERT_TRUE(press(QStringLiteral("Clear drawing?"), QStringLiteral("Clear")));
    ASSERT_TRUE(waitUntil([] { return !dialogTitled(QStringLiteral("Clear drawing?")); }));
    mouseStroke({200, 240}, {280, 240});
    // Reads the canvas as it is painted, so it tells what the user sees and not merely what the
    // stroke list holds. The point 220,240 lies on the stroke just drawn from x 200 to 280.
    const auto inkAt = [this](QPoint at) { return qGray(canvas()->grab().toImage().pixel(at)) < 128; };
    ASSERT_TRUE(waitUntil([&] { return inkAt({220, 240}); })) << "the new stroke shows";
    // Cleared once, the second clear drops the new stroke without asking.
    ASSERT_TRUE(press(QStringLiteral("Groundline drawing"), QStringLiteral("Clear drawing")));
    EXPECT_TRUE(waitUntil([&] { return !inkAt({220, 240}); })) << "the stroke is gone";
    // Looks once without waiting: the stroke has already gone, so a question would have had to
    // come before this point.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<pole::ui::ContentDialog*>(widget);
        EXPECT_FALSE(dialog && dialog->isVisible() && norv::test::titleOf(dialog) == QStringLiteral("Clear drawing?"));
    }
    mouseStroke({240, 200}, {240, 280});
    ASSERT_TRUE(commit());
    // The calculator's strokes are gone, so what is left is a drawing by hand and the flag is
    // dropped with them.
    EXPECT_EQ(stored(record.id, "calculator_layer"), "0");
    EXPECT_EQ(strokeCount(stored(record.id, "drawing_strokes")), 1u) << "only what was drawn after the clear";
    EXPECT_EQ(identify(stored(record.id, "drawing_path")), "BMP3 1024x1024");
}

TEST_F(DrawingDialogTest, DrawingOverASavedBitmapWritesANewOneEachCommit) {
    pole::Inspection record = draft();
    const fs::path original = savedBitmap(record.id, "tablet-drawing-old.bmp");
    record.fields["drawing_path"] = original.string();
    // Stored before the editor opens, so that the dialog starts from a record that has a bitmap
    // but no strokes.
    database.saveInspection(record);

    ASSERT_TRUE(openAt(record.id, "diagram"));
    // Nothing is drawn before this COMMIT, so it must neither write a file nor change the path.
    ASSERT_TRUE(commit());
    EXPECT_EQ(stored(record.id, "drawing_path"), original.string()) << "nothing drawn, nothing changed";

    std::vector<std::string> written;
    // The first pass draws over the original bitmap, the second over the file the first one wrote.
    // Both draw the same line, so differing names cannot be due to differing content.
    for (int pass = 0; pass < 2; ++pass) {
        workspace->tap(record.id, "diagram");
        ASSERT_NE(canvas(), nullptr);
        mouseStroke({240, 100}, {240, 380});
        ASSERT_TRUE(commit());
        const fs::path file = stored(record.id, "drawing_path");
        EXPECT_TRUE(std::regex_match(file.filename().string(),
                                     std::regex(R"(tablet-raster-edit-\{[0-9a-fA-F-]{36}\}\.bmp)")))
            << file;
        EXPECT_EQ(identify(file), "BMP3 1024x1024");
        written.push_back(file);
    }
    ASSERT_EQ(written.size(), 2u);
    EXPECT_NE(written[0], written[1]);
    // Only the file written during this editing session is removed once a newer one is stored; the
    // original is checked at the end and must remain.
    EXPECT_FALSE(fs::exists(written[0])) << "replaced by the stored draft";
    // The new bitmap shows the saved one with the new stroke over it.
    EXPECT_EQ(redAt(written[1], 350, 512), "0") << "the saved stroke";
    // The new stroke runs down x 512 from y 213 to 811, so y 300 is on it and far from the saved
    // stroke at 512. The point above is likewise clear of the new stroke.
    EXPECT_EQ(redAt(written[1], 512, 300), "0") << "the new stroke";
    EXPECT_EQ(stored(record.id, "drawing_strokes"), "") << "the bitmap alone carries the drawing";
    EXPECT_EQ(stored(record.id, "calculator_layer"), "0");
    workspace.reset();  // its last draft
    EXPECT_EQ(stored(record.id, "drawing_path"), written[1]) << "the drawing is written: the next draft writes none";
    EXPECT_TRUE(fs::exists(original)) << "the bitmap the record was opened with stays";
}

TEST_F(DrawingDialogTest, AMissingSavedBitmapWithoutStrokesIsRefusedBeforeOpening) {
    // The path names a file that was never created, and the draft has no strokes from which the
    // drawing could be rebuilt.
    pole::Inspection record = draft({{"drawing_path", (dataFolder() / "media" / "gone.bmp").string()}});
    ASSERT_TRUE(openAt(record.id, "diagram"));
    EXPECT_EQ(message(), "The saved diagram bitmap is unavailable. Its record has not been changed.");
    EXPECT_EQ(dialogTitled(QStringLiteral("Groundline drawing")), nullptr);
    // The path is kept although its file is missing, so a refused opening does not lose the
    // reference.
    EXPECT_EQ(inspectionFieldText(openRecord(), "drawing_path"), (dataFolder() / "media" / "gone.bmp").string());
}

TEST_F(DrawingDialogTest, DialogAtTabletSize) {
    // The calculator flag is set so that the second half of the test gets the question; a drawing
    // without it is cleared at once.
    const pole::Inspection record =
        draft({{"drawing_strokes", "35|300,400 700,420 ;"}, {"calculator_layer", "1"}});
    ASSERT_TRUE(openAt(record.id, "diagram"));
    ASSERT_NE(canvas(), nullptr);
    expectTouchDialog(QStringLiteral("Groundline drawing"));
    pole::ui::ContentDialog* dialog = dialogTitled(QStringLiteral("Groundline drawing"));
    // Both are top-level widgets, so both geometries are in screen coordinates and can be compared
    // directly.
    EXPECT_TRUE(window.geometry().contains(dialog->geometry())) << "the dialog lies inside the window";
    shoot(QStringLiteral("Groundline drawing"), QStringLiteral("tablet-drawing-dialog"));

    // The question before clearing the calculator's diagram.
    ASSERT_TRUE(press(QStringLiteral("Groundline drawing"), QStringLiteral("Clear drawing")));
    expectTouchDialog(QStringLiteral("Clear drawing?"));
    pole::ui::ContentDialog* question = dialogTitled(QStringLiteral("Clear drawing?"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(buttonsNamed(question, QStringLiteral("Clear")).size(), 1);
    EXPECT_EQ(buttonsNamed(question, QStringLiteral("Cancel")).size(), 1);
    EXPECT_TRUE(window.geometry().contains(question->geometry())) << "the question lies inside the window";
    shoot(QStringLiteral("Clear drawing?"), QStringLiteral("tablet-clear-drawing-dialog"));
    ASSERT_TRUE(press(QStringLiteral("Clear drawing?"), QStringLiteral("Cancel")));
}

}  // namespace
