/*
 * Enters two poles through the tablet form by clicks and keystrokes, with a fake receiver for GPS,
 * and checks the rows this leaves in the inspections table. Assertions inside the helpers return
 * from the helper alone, so a failed step is reported while the test goes on. The second pole
 * relies on the first being saved, since its header and copied characteristics come from that
 * record.
 */
#include "PtyReceiver.h"
#include "TabletEditorFixture.h"

namespace {

using norv::test::findButton;
using norv::test::openDialog;
using norv::test::TabletEditorTest;
using norv::test::touch;
using norv::test::waitForDialog;
using norv::test::waitUntil;

// Two poles entered on the tablet as a person does it, finding every
// control by its accessible name, then read back column by column.
class TabletWalkTest : public TabletEditorTest {
protected:
    // The device folder comes from the base class, so it exists before this body runs; the GPS
    // step depends on the link made here.
    TabletWalkTest() { receiver.linkAs(fakes.devices->path(), "ttyUSB0"); }

    // The open record's cell of a key, whatever text it shows now.
    void tapCell(const std::string& key) {
        QAbstractButton* cell = cellOf(key);
        ASSERT_NE(cell, nullptr) << key;
        touch(cell);
    }
    // A tool of the form, found by its accessible name.
    void tapTool(const QString& name) {
        QAbstractButton* tool = control(name);
        ASSERT_NE(tool, nullptr) << name.toStdString();
        touch(tool);
    }
    // The open text box, found by its caption.
    QLineEdit* box(const QString& caption) {
        QLineEdit* found = nullptr;
        // The box may appear some time after the tap or Tab before it, so the lookup is repeated
        // until it is visible.
        waitUntil([&] {
            found = named<QLineEdit>(caption);
            return found && found->isVisible();
        });
        return found;
    }
    void typeInto(const QString& caption, const QString& text, Qt::Key then) {
        QLineEdit* typed = box(caption);
        ASSERT_NE(typed, nullptr) << caption.toStdString();
        // Nothing here clears the box first. Tab as the closing key leads on to the next box,
        // which is why Location can follow Pole # without a tap, while Return ends a run of boxes.
        QTest::keyClicks(typed, text);
        QTest::keyClick(typed, then);
        QCoreApplication::processEvents();
    }
    // The cell's choice list, its item picked by name (empty: the first).
    void pick(const std::string& key, const QString& item) {
        tapCell(key);
        SCOPED_TRACE(key);
        choose(item);
    }
    void dialogType(const QString& name, const QString& text) {
        QLineEdit* typed = nullptr;
        for (QLineEdit* each : waitForDialog()->findChildren<QLineEdit*>())
            if (each->accessibleName() == name) typed = each;
        ASSERT_NE(typed, nullptr) << name.toStdString();
        QTest::keyClicks(typed, text);
    }
    // SAVE RECORD, continuing past the warnings the record may draw.
    void saveRecord() {
        ASSERT_TRUE(tap("SAVE RECORD"));
        // Each pass answers one warning, four at the most, and the loop ends early once the form
        // has left editing. The wait watches for both outcomes because a save without warnings
        // opens no dialog.
        for (int i = 0; i < 4 && form->isEditing(); ++i) {
            waitUntil([this] { return openDialog() != nullptr || !form->isEditing(); });
            if (ContentDialog* dialog = openDialog()) {
                ASSERT_NE(findButton(dialog, "Continue"), nullptr) << norv::test::titleOf(dialog).toStdString();
                ASSERT_TRUE(press("Continue"));
            }
        }
        ASSERT_TRUE(waitUntil([this] { return !form->isEditing(); }));
        EXPECT_EQ(statusLine(), "Record saved.");
    }
    using ContentDialog = pole::ui::ContentDialog;

    norv::test::PtyReceiver receiver{4800};
};

TEST_F(TabletWalkTest, TwoPolesFromHeaderToSaveRecord) {
    // New record: the pole number is open at once.
    ASSERT_TRUE(tap("new + record 0"));
    const std::int64_t first = openId();
    typeInto("Pole #", "W-1", Qt::Key_Tab);
    typeInto("Location", "Elm St", Qt::Key_Tab);
    typeInto("Date", "1975", Qt::Key_Tab);
    typeInto("Circumference", "40", Qt::Key_Return);

    // Header cells.
    tapCell("job");
    typeInto("Job Number", "J-7", Qt::Key_Tab);
    typeInto("Map #", "M-3", Qt::Key_Return);
    pick("weather", "Sunny");
    tapCell("plss");
    ASSERT_EQ(dialogTitle(), "Township / Range / Section / Side");
    dialogType("Township", "12N");
    dialogType("Range", "4W");
    dialogType("Section", "5");
    ASSERT_TRUE(press("COMMIT"));
    ASSERT_TRUE(settled());

    // Pole cells.
    pick("species", "SP");
    pick("preservative", "CCA");
    pick("class", "");
    pick("height", "");
    tapCell("Sound & Bore");
    ASSERT_TRUE(settled());
    look("tablet-walk-pole");

    // The calculator on the original circumference.
    tapTool("calculator additional information");
    ContentDialog* calculator = waitForDialog();
    ASSERT_NE(calculator, nullptr);
    // Each button is looked up just before its click, so one that appears only after an earlier
    // click is still found. The keys 1, . and 5 come back in the stored notes as SR 1.5 in.
    for (const char* name : {"Add Area", "SHELL ROT", "DEPTH", "1", ".", "5", "ACCEPT", "ACCEPT"}) {
        QAbstractButton* button = findButton(calculator, QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    ASSERT_TRUE(press("Commit"));
    ASSERT_TRUE(settled());

    // A construction code.
    tapCell("construction");
    ASSERT_TRUE(press("C"));
    ASSERT_TRUE(press("3"));
    ASSERT_TRUE(waitUntil([] { return openDialog() && openDialog()->windowTitle() == "Construction Codes"; }));
    ASSERT_TRUE(press("Accept"));
    ASSERT_TRUE(settled());

    // GPS from the receiver.
    tapTool("gps");
    ContentDialog* gps = waitForDialog();
    ASSERT_NE(gps, nullptr);
    // The fix may not come at the first click, so GPS is clicked anew on each poll until the
    // record holds one. A missing button only skips that try.
    ASSERT_TRUE(waitUntil(
        [&] {
            if (QAbstractButton* acquire = findButton(gps, "GPS")) QTest::mouseClick(acquire, Qt::LeftButton);
            return record().gps.has_value();
        },
        15000));
    ASSERT_TRUE(press("BACK"));
    ASSERT_TRUE(settled());

    // Read from the open record before saving, so the check below can compare the stored basis
    // without spelling out its wording.
    const std::string basis = pole::inspectionFieldText(record(), "effective_basis");
    saveRecord();
    // Joining columns with || gives one string to compare. In SQLite one NULL makes the whole join
    // NULL, so a match also proves that none of the five is NULL.
    EXPECT_EQ(stored(first, "status||'|'||pole_number||'|'||location||'|'||vintage||'|'||original"),
              "Completed|W-1|Elm St|1975|40");
    EXPECT_EQ(stored(first, "customer||'|'||job_number||'|'||map_number||'|'||weather||'|'||inspector"),
              "Brookfield Power|J-7|M-3|Sunny|Pat Lee");
    EXPECT_EQ(stored(first, "township||township_direction||'|'||range_number||range_direction||'|'||section||'|'||side"),
              "12N|4W|5|");
    // Class and height took the first item of their lists, so only their being filled is checked.
    EXPECT_EQ(stored(first, "species||'|'||preservative||'|'||(class<>'')||'|'||(height<>'')"), "SP|CCA|1|1");
    EXPECT_EQ(stored(first, "inspection_methods"), "Sound & Bore");
    EXPECT_EQ(stored(first, "(effective<>'')||'|'||effective_basis||'|'||calculator_layer||'|'||notes"),
              "1|" + basis + "|1|SR 1.5 in");
    EXPECT_EQ(stored(first, "construction_mode||'|'||construction_order"), "codes|C3");
    EXPECT_EQ(stored(first, "latitude IS NOT NULL AND longitude IS NOT NULL"), "1");

    // The next pole: the header carries over; the characteristics are copied.
    ASSERT_TRUE(tap("new + record 0"));
    const std::int64_t second = openId();
    ASSERT_NE(second, first);
    typeInto("Pole #", "W-2", Qt::Key_Return);
    tapTool("copy");
    ASSERT_EQ(dialogTitle(), "Copy previous characteristics and location?");
    ASSERT_TRUE(press("Copy"));
    ASSERT_TRUE(settled());
    tapCell("Visual");
    ASSERT_TRUE(settled());
    tapCell("notes");
    typeInto("Comments", "Checked \"ok\"", Qt::Key_Return);
    look("tablet-walk-second-pole");
    saveRecord();
    EXPECT_EQ(stored(second, "status||'|'||pole_number||'|'||location||'|'||vintage||'|'||original"),
              "Completed|W-2|Elm St|1975|40");
    EXPECT_EQ(stored(second, "job_number||'|'||map_number||'|'||weather||'|'||township||township_direction"),
              "J-7|M-3|Sunny|12N");
    // The copy does not bring the inspection method: with Sound & Bore carried over, Visual would
    // not stand alone here.
    EXPECT_EQ(stored(second, "species||'|'||preservative||'|'||inspection_methods||'|'||notes"),
              "SP|CCA|Visual|Checked \"ok\"");
    // quote() turns a NULL latitude into the word NULL, and coalesce() a NULL order into empty
    // text, so the join itself stays non-NULL. Neither the GPS position nor the construction codes
    // are copied.
    EXPECT_EQ(stored(second, "quote(latitude)||'|'||coalesce(construction_order,'')"), "NULL|");
    EXPECT_EQ(query("SELECT count(*) FROM inspections"), "2\n");
}

}  // namespace
