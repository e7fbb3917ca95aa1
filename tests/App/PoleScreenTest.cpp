/*
 * Drives the pole screen through its visible controls and compares three views of a record: what
 * the screen shows, what sqlite3 reads from the records file, and what the application holds in
 * memory. The fixture saves a record through its own database handle, opens it by way of HOME and
 * EDIT, and reads the held copy back by making the application save it. Because that read-back
 * itself saves, tests look at the stored columns first and lift a simulated save failure before
 * it. One fixture starts with a broken species catalog, and another builds record entry alone in
 * the tablet layout.
 */
#include "App/ui/HomeScreen.h"
#include "App/ui/PoleScreen.h"
#include "App/ui/RecordEntry.h"
#include "App/ui/ScreenContext.h"
#include "Configuration/Catalogs.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Folders.h"
#include "Entry/ui/PoleFormWidgets.h"
#include "../Entry/PoleFormProbes.h"
#include "HandheldChecks.h"
#include "HomeFixture.h"
#include "OwnContext.h"
#include "OwnEntry.h"
#include "RecordSteps.h"
#include "RecordingFailureReporter.h"
#include "Records/ReferenceStore.h"
#include "UI/ui/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using norv::test::applyChanged;
using norv::test::dialogShown;
using norv::test::findButton;
using norv::test::openDialog;
using norv::test::pressDialogButton;
using norv::test::waitForDialog;
using norv::test::waitUntil;
using norv::test::showing;
using norv::test::shownInvalid;
using pole::ui::ContentDialog;

// The pole screen's line after a start-up that could not import the species catalog.
const QString brandsUnavailable = QStringLiteral(
    "Brand assets unavailable; retained reference data is shown. Cannot load SpeciesBrands.xml. Check XML syntax, "
    "unique codes, names, and file permissions.");

// The application on the pole screen of a saved record with its header.
class PoleScreenTest : public norv::test::HomeTest {
protected:
    // The base is constructed first and `records` is opened next, so the record can only be made
    // here in the body. The weather is set on top of the job number that `newRecord` gives.
    explicit PoleScreenTest(const Adjust& adjust = norv::test::inForce) : HomeTest(adjust) {
        record = newRecord([](pole::Inspection& made) { made.header.weather = "Sunny"; });
    }
    // A test that stopped halfway may leave a dialog open. It is rejected and waited for here,
    // while `records` and the base fixture still exist for whatever the closing dialog sets going.
    ~PoleScreenTest() override {
        if (ContentDialog* dialog = openDialog()) dialog->reject();
        waitUntil([] { return !dialogShown(); });
    }

    // A new record of job J-7 with `change` made to it, saved in the records; its id.
    std::int64_t newRecord(const std::function<void(pole::Inspection&)>& change = {}) {
        // `change` runs after the job number is set, so it can override it, and before the save,
        // so the file receives the finished record in one step.
        pole::Inspection made = records->createInspection();
        made.header.job_number = "J-7";
        if (change) change(made);
        records->saveInspection(made);
        return made.id;
    }
    // Saves `change` to the test's record, as an earlier session left it.
    void changeRecord(const std::function<void(pole::Inspection&)>& change) {
        // This writes to the records file only. The screen works on the new values once `openPole`
        // has made the record current again, so call this before it.
        pole::Inspection changed = records->loadInspection(record);
        change(changed);
        records->saveInspection(changed);
    }
    // Opens the test's record as a person does: its card on HOME, then EDIT,
    // which makes it current and shows its pole screen.
    void openPole() {
        // A failed ASSERT leaves this helper but not the test that called it, so the test's own
        // checks still run and may report follow-on failures.
        showHome(record);
        QAbstractButton* edit = named("Edit record");
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton);
        settle();
        ASSERT_TRUE(showing<pole::PoleScreen>());
    }
    // The current record as the application holds it: saved by HEADER's
    // CONTINUE (from the pole screen by way of HOME), then read back. The
    // pole screen is shown again.
    pole::Inspection held() {
        // These are EXPECTs because ASSERT cannot be used in a function that returns a value. The
        // trip saves whatever the application holds, so an edit wrongly kept in memory reaches the
        // file and shows up in the record returned. It needs the pole screen shown and saves
        // allowed.
        EXPECT_TRUE(norv::test::pressShown(QStringLiteral("Back to Home")));
        EXPECT_TRUE(norv::test::headerFromHome());
        EXPECT_TRUE(norv::test::continueFromHeader());
        return records->loadInspection(record);
    }
    // A control of the pole screen shown now, to tell when it has been rebuilt.
    QPointer<QAbstractButton> firstBuild() const { return named("Copy Previous Record"); }
    // The dialogs are closed and a pole screen built after `first` is shown:
    // the controls of the first build are gone or hidden.
    bool rebuiltSince(const QPointer<QAbstractButton>& first) const {
        // The QPointer turns null when the old button is deleted, and a button still waiting for
        // deletion counts as replaced once it is hidden. Asking for the new button as well rules
        // out the moment between two builds.
        return !dialogShown() && showing<pole::PoleScreen>() && (!first || !first->isVisible()) &&
               named("Copy Previous Record");
    }

    // The value of columns of the test's record, as sqlite3 prints them.
    std::string stored(const std::string& columns) const {
        // sqlite3 separates columns with a bar and ends the row with a newline, so effective 36
        // with basis manual reads "36|manual\n", and a single empty column reads "\n".
        return query(fmt::format("SELECT {} FROM inspections WHERE id={};", columns, record));
    }

    // Opens the keypad of a field button and enters the keys, then Accept.
    void keypad(const QString& button, std::initializer_list<const char*> keys, const QString& title) {
        // A field button's accessible name carries its value: "Circumference 13" holds 13, while
        // "Circumference " with its trailing space is the empty field. The name passed must
        // therefore match the value before the edit.
        QAbstractButton* field = named(button);
        ASSERT_NE(field, nullptr) << button.toStdString();
        QTest::mouseClick(field, Qt::LeftButton);
        const QPointer<ContentDialog> dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(norv::test::titleOf(dialog), title);
        // The last key has to be one that closes the dialog, such as Accept or Back, because the
        // wait below is for the dialog to be gone.
        for (const char* key : keys) {
            QAbstractButton* pressed = findButton(dialog, QString::fromUtf8(key));
            ASSERT_NE(pressed, nullptr) << key;
            QTest::mouseClick(pressed, Qt::LeftButton);
        }
        ASSERT_TRUE(gone(dialog));
        settle();
    }

    // Waits until the dialog is gone: what showed it has gone on past it.
    static bool gone(const QPointer<ContentDialog>& dialog) {
        // Waits for the dialog object to be destroyed, not merely hidden. The QPointer is taken by
        // reference so that the wait sees it turn null.
        return waitUntil([&dialog] { return dialog.isNull(); });
    }

    QLabel* label(const QString& text) const { return norv::test::labelIn(norv::test::contentPanel(), text); }
    // Fills the reference data with the species and preservative catalogs of the program folder.
    // The brand help tests look for rows that come from them, such as "DF Douglas Fir", so they
    // call this before opening the help.
    void importCatalogs() {
        pole::ReferenceStore(*records)
            .importBrandCatalogs(
                {pole::config::readBrandCatalog(pole::assetsDirectory() / "SpeciesBrands.xml", "species"),
                 pole::config::readBrandCatalog(pole::assetsDirectory() / "TreatBrands.xml", "preservative")});
    }
    // Makes every save of the records fail inside SQLite.
    void refuseSaves() {
        // RAISE(ABORT) makes the UPDATE fail with the given text, which the screen then shows as
        // "Save failed: disk is full". Reads still work, so tests can compare the file with the
        // screen while saves are refused. `changeRecord` updates the same table, so use it before
        // this.
        query("CREATE TRIGGER refuse_update BEFORE UPDATE ON inspections BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
    }
    // Call this before `held`, which has to save the record to read it back.
    void allowSaves() { query("DROP TRIGGER refuse_update;"); }
    QString status() const { return norv::test::statusText(); }

    // The test's own handle on the records file. As a default member initialiser it is ready
    // before the constructor's body calls `newRecord`.
    std::unique_ptr<pole::Database> records = norv::test::openRecords();
    // The record the test works on.
    std::int64_t record = 0;
};

TEST_F(PoleScreenTest, FramesTheFormOfTheCurrentRecord) {
    // The record's own inspector is cleared below, so the name found at the end can only have come
    // from this setting.
    applyChanged(app, [](pole::DeviceSettings& s) { s.inspector = "Sam Ortiz"; });
    changeRecord([](pole::Inspection& r) {
        r.header.inspector.clear();
        r.header.map_number = "M-7";
        r.header.township = 14;
        r.header.range_number = 35;
        r.header.range_direction = "E";
        r.header.section = 9;
        r.header.side = "NE";
    });
    openPole();
    EXPECT_EQ(norv::test::mainWindow()->windowTitle(), "DWKS NORV - POLE INFO");
    // Checked before `held`, which saves. At this point the column must still be empty, which
    // sqlite3 prints as a bare newline.
    EXPECT_EQ(stored("inspector"), "\n") << "not saved by showing the screen";
    EXPECT_NE(label("Map # M-7"), nullptr);
    // Township 14 reads "14N" although the test sets no township direction; the range takes its E
    // from the record.
    EXPECT_NE(label("Township: 14N, Range: 35E, Section: 9, Side: NE"), nullptr);
    // The names ending in a space belong to fields that have no value yet. Date is the exception:
    // empty, it reads "Set Date".
    for (const char* name : {"Copy Previous Record", "Back to Home", "Continue to Notes", "Location", "Pole #",
                             "Date Set Date", "Species", "Orig Treat", "Class", "Height", "Circumference ", "Eff Circ ",
                             "Eff Circ calculator", "Decay This Cycle ", "Decay Last Cycle ", "Prior Insp", "IT",
                             "Boron Rods", "Inspection method"}) {
        EXPECT_NE(named<QWidget>(QString::fromUtf8(name)), nullptr) << name;
    }
    for (QLabel* line : norv::test::contentPanel()->findChildren<QLabel*>())
        EXPECT_FALSE(line->text().startsWith("Brand assets unavailable")) << "the catalogs were not loaded at all";
    // The trip through HEADER saves the record, and with it the inspector. It ends on the pole
    // screen, so the HOME button is there for the press below.
    EXPECT_EQ(held().header.inspector, "Sam Ortiz") << "filled in from the settings";

    QTest::mouseClick(named("Back to Home"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(showing<pole::HomeScreen>());
}

// A start-up whose program folder holds a species catalog no reader accepts.
class BrokenCatalogPoleScreenTest : public PoleScreenTest {
protected:
    // The text ends inside its first tag, so it is not well-formed XML. It goes in through the
    // base's adjustment because the file has to be in place at start-up; writing it in the test
    // body would be too late.
    BrokenCatalogPoleScreenTest()
        : PoleScreenTest(norv::test::inForceWithProgram(
              [](const fs::path& program) { norv::test::writeFile(program / "SpeciesBrands.xml", "<PoleSpecies"); })) {}
};

TEST_F(BrokenCatalogPoleScreenTest, NamesTheStartUpLoadingFailure) {
    // `openPole` also asserts that the pole screen appears, so the broken catalog must not keep
    // the record from being opened.
    openPole();
    EXPECT_NE(label(brandsUnavailable), nullptr);
}

TEST_F(PoleScreenTest, CustomFieldsOnlyWithSomethingToEnter) {
    // The folder named by active.txt, which the loop writes beside it for cases that have a
    // layout.
    const fs::path active = pole::dataDirectory() / "configuration" / "config-1";
    struct Case {
        bool grounding;
        bool edm;
        const char* layout;  // the active extension-fields.tsv; null for none
        bool offered;
        const char* line;
    };
    // Either setting alone is enough to offer the button, even with a damaged layout; with both
    // off, a readable layout row is needed. In the last case nothing is left to enter, so the
    // button goes and the reason is shown instead. A null `line` means that no message is looked
    // for, not that its absence is checked.
    const Case cases[] = {
        {false, false, nullptr, false, nullptr},
        {true, false, nullptr, true, nullptr},
        {false, true, "damaged", true, nullptr},
        {false, false, "NORV-EXT-1\n0\t3\t0\t0\tCrossarm\t\t\t\n", true, nullptr},
        {false, false, "damaged", false, "Invalid custom field layout version."},
    };
    for (const auto& c : cases) {
        // Removes the layout of the previous case, so that a case with a null layout really runs
        // without one.
        fs::remove_all(pole::dataDirectory() / "configuration");
        if (c.layout) {
            fs::create_directories(active);
            norv::test::writeFile(active.parent_path() / "active.txt", "config-1\n");
            norv::test::writeFile(active / "extension-fields.tsv", c.layout);
        }
        // Both settings are written for each case, so that one switched on earlier does not carry
        // over.
        applyChanged(app, [&](pole::DeviceSettings& s) {
            s.groundingEnabled = c.grounding;
            s.edmEnabled = c.edm;
        });
        // Going through HOME again shows the pole screen anew, after the layout and settings have
        // changed.
        openPole();
        EXPECT_EQ(named("CUSTOM FIELDS") != nullptr, c.offered) << c.grounding << c.edm << (c.layout ? c.layout : "");
        if (c.line) {
            EXPECT_NE(label(c.line), nullptr) << "the reason is a line of the screen";
        }
        EXPECT_NE(named("Continue to Notes"), nullptr);
    }
}

TEST_F(PoleScreenTest, KeypadValueIsSavedAndShown) {
    // A circumference of 13 is shown as invalid, which gives the edit a visible mark to remove.
    changeRecord([](pole::Inspection& r) { r.fields["original"] = "13"; });
    openPole();
    EXPECT_TRUE(shownInvalid(label("Circumference")));
    // Clear removes the old 13, then 4 and 2 make 42. The button is found again below under its
    // new name.
    keypad("Circumference 13", {"Clear", "4", "2", "Accept"}, "Circumference");
    QAbstractButton* button = named("Circumference 42");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "42");
    EXPECT_FALSE(shownInvalid(label("Circumference")));
    // Read before `held` saves the record again, so the 42 in the file is the keypad's own save.
    EXPECT_EQ(stored("original"), "42\n");
    EXPECT_EQ(pole::inspectionFieldText(held(), "original"), "42");
}

TEST_F(PoleScreenTest, TypedEffCircRecordsItsBasis) {
    struct Case {
        const char* calculatorInput;
        const char* basis;
    };
    // The basis depends on whether calculator input is kept with the record: typing 36 over
    // nothing gives "manual", and over "v1|40|0" gives "manual-override". Both cases start from
    // "calculator-deduction", so a basis left untouched would fail either one.
    for (const Case& c : {Case{"", "manual"}, Case{"v1|40|0", "manual-override"}}) {
        changeRecord([&](pole::Inspection& r) {
            r.fields["original"] = "40";
            r.fields["effective"] = "";
            r.fields["effective_basis"] = "calculator-deduction";
            r.fields["calculator_input"] = c.calculatorInput;
        });
        openPole();
        keypad("Eff Circ ", {"3", "6", "Accept"}, "Eff Circ");
        EXPECT_EQ(stored("effective, effective_basis"), fmt::format("36|{}\n", c.basis)) << c.calculatorInput;
        EXPECT_NE(named("Eff Circ 36"), nullptr);
    }
}

TEST_F(PoleScreenTest, LeavingTheKeypadChangesNothing) {
    changeRecord([](pole::Inspection& r) { r.fields["decay_this"] = "3"; });
    openPole();
    const pole::Inspection before = records->loadInspection(record);
    // The 5 is typed but Back leaves without accepting it, so the field keeps its 3.
    keypad("Decay This Cycle 3", {"5", "Back"}, "Decay This Cycle");
    EXPECT_NE(named("Decay This Cycle 3"), nullptr);
    EXPECT_EQ(stored("decay_this"), "3\n");
    // Compares the whole record, which also catches a change to a field other than the one opened.
    EXPECT_EQ(held(), before);
}

TEST_F(PoleScreenTest, FailedSaveUndoesTheEdit) {
    // Value, basis and calculator input start as a matching set. Typing a value changes the basis
    // too, so undoing the edit has to restore both.
    changeRecord([](pole::Inspection& r) {
        r.fields["original"] = "40";
        r.fields["effective"] = "38";
        r.fields["effective_basis"] = "calculator-deduction";
        r.fields["calculator_input"] = "v1|40|0";
    });
    openPole();
    const pole::Inspection before = records->loadInspection(record);
    // Saves are refused only after the record has been opened and read, so the failure falls on
    // the edit alone.
    refuseSaves();
    keypad("Eff Circ 38", {"Clear", "3", "0", "Accept"}, "Eff Circ");
    EXPECT_EQ(status(), "Save failed: disk is full");
    EXPECT_NE(named("Eff Circ 38"), nullptr);
    EXPECT_EQ(stored("effective, effective_basis"), "38|calculator-deduction\n");
    // With saves allowed again, `held` writes what the application kept in memory. Had 30 or its
    // new basis stayed there, it would reach the file now and the comparison would fail.
    allowSaves();
    EXPECT_EQ(held(), before) << "effective and its basis are back";
}

// BACK to a home screen that cannot read the records: BACK's own handler
// logs and reports the failure (a direct click does not pass through the
// application's notify, so nothing else would).
TEST_F(PoleScreenTest, FailedReturnHomeIsReportedByTheButton) {
    openPole();
    // Earlier reports are dropped so that the count of exactly one below belongs to this press.
    norv::test::applicationFailures().clear();
    // With the table renamed, the query for HOME fails with "no such table: inspections". The
    // rename at the end puts the table back for whatever uses the records after the test body.
    query("ALTER TABLE inspections RENAME TO kept;");
    QAbstractButton* back = named("Back to Home");
    ASSERT_NE(back, nullptr);
    EXPECT_NO_THROW(back->click());
    // The report may arrive after the click has returned, so it is waited for.
    ASSERT_TRUE(waitUntil([] { return !norv::test::applicationFailures().reports().empty(); }));
    const std::vector<std::string> shown = norv::test::applicationFailures().messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("no such table: inspections"), std::string::npos) << shown[0];
    EXPECT_NE(logText().find("UI unhandled exception"), std::string::npos);
    query("ALTER TABLE kept RENAME TO inspections;");
}

TEST_F(PoleScreenTest, DateButtonEditsTheVintage) {
    openPole();
    EXPECT_TRUE(shownInvalid(label("Date")));
    // Two digits are enough: 75 is taken as 1975, in the button's text as well as in the stored
    // vintage.
    keypad("Date Set Date", {"7", "5", "Accept"}, "Date");
    QAbstractButton* date = named("Date 1975");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text(), "1975");
    EXPECT_FALSE(shownInvalid(label("Date")));
    EXPECT_EQ(stored("vintage"), "1975\n");
}

TEST_F(PoleScreenTest, EveryChangeIsSavedAtOnce) {
    // Two inspection methods are chosen below, and both are expected to be kept.
    applyChanged(app, [](pole::DeviceSettings& s) { s.acceptMultipleInspectionMethods = true; });
    openPole();
    auto* location = named<QLineEdit>("Location");
    auto* number = named<QLineEdit>("Pole #");
    auto* prior = named<QLineEdit>("Prior Insp");
    ASSERT_TRUE(location && number && prior);
    QTest::keyClicks(location, "Elm St");
    // `insert` puts in characters that typing would not: the line break is stored as a space and
    // the escape character is dropped, which gives "Elm St (north side)".
    location->insert(QStringLiteral("\n(north side)\x1b"));
    QTest::keyClicks(number, "AB_12");
    // 150 characters go in and 100 are stored, as length(previous_treatment) shows below.
    prior->insert(QString(150, QChar(u'9')));
    // Index 1 is expected to be stored as DF, and index 2 of the next box as CCA. The lists
    // further down are searched by text, so their order does not matter.
    named<QComboBox>("Species")->setCurrentIndex(1);
    named<QComboBox>("Orig Treat")->setCurrentIndex(2);
    named<QComboBox>("Class")->setCurrentIndex(named<QComboBox>("Class")->findText("H1"));
    named<QComboBox>("Boron Rods")->setCurrentIndex(named<QComboBox>("Boron Rods")->findText("6"));
    named<QCheckBox>("Estimated?")->click();
    auto* selector = named<QPushButton>("Inspection method");
    ASSERT_NE(selector, nullptr);
    // Qt menus use a single ampersand to mark a shortcut key, so the method "Sound & Bore" appears
    // there with the ampersand doubled. It is stored with a single one.
    for (QAction* action : selector->menu()->actions())
        if (action->text() == "Sound && Bore" || action->text() == "Excavate") action->trigger();
    settle();
    QTest::mouseClick(named("DANGER"), Qt::LeftButton);

    // The controls were changed one after another without a save button, so this one row shows
    // that no later save lost an earlier edit.
    EXPECT_EQ(stored("location, pole_number, length(previous_treatment), species, preservative, class, boron_count, "
                     "estimated, disposition"),
              "Elm St (north side)|AB_12|100|DF|CCA|H1|6|1|DANGER\n");
    EXPECT_EQ(stored("inspection_methods"), "Excavate,Sound & Bore\n");
    EXPECT_EQ(stored("status"), "Draft\n") << "an unchecked pole number keeps the record a draft";
}

TEST_F(PoleScreenTest, CalculatorCommitComesBackToThePoleScreen) {
    changeRecord([](pole::Inspection& r) { r.fields["original"] = "40"; });
    openPole();
    // Remembered before the calculator opens, because the commit builds the pole screen again and
    // the test must not read the old controls.
    const QPointer<QAbstractButton> first = firstBuild();
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(named("Eff Circ calculator"), Qt::LeftButton);
    ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    // Adds one shell rot area with a depth of 1.5. The keys are pressed in the same dialog, one
    // after the other, and ACCEPT is needed twice before Commit.
    for (const char* name : {"Add Area", "SHELL ROT", "DEPTH", "1", ".", "5", "ACCEPT", "ACCEPT"}) {
        QAbstractButton* button = findButton(dialog, QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    ASSERT_TRUE(pressDialogButton("Commit"));
    ASSERT_TRUE(waitUntil([&] { return rebuiltSince(first); }));
    settle();
    // The test does not fix the calculated number. It takes the stored value, strips sqlite3's
    // newline, and requires the new screen and the held record to agree with it.
    std::string effective = stored("effective");
    ASSERT_TRUE(effective.ends_with('\n'));
    effective.pop_back();
    ASSERT_FALSE(effective.empty());
    EXPECT_NE(named(QString::fromStdString("Eff Circ " + effective)), nullptr) << "the new screen shows the result";
    EXPECT_EQ(pole::inspectionFieldText(held(), "effective"), effective) << "the record holds what was saved";
}

TEST_F(PoleScreenTest, ConstructionCodesAreSavedAndShown) {
    openPole();
    const QPointer<QAbstractButton> first = firstBuild();
    ASSERT_NE(first, nullptr);
    // The trailing space means that no construction has been entered yet.
    QTest::mouseClick(named("Construction "), Qt::LeftButton);
    ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Construction Codes");
    ASSERT_TRUE(pressDialogButton("B"));
    // Choosing a letter leads to a second dialog for the number, and choosing the number leads
    // back to the first. Each title is waited for, so that the next press does not land in the
    // dialog before it.
    ASSERT_TRUE(waitUntil([] { return openDialog() && norv::test::titleOf(openDialog()) == "B Construction"; }));
    ASSERT_TRUE(pressDialogButton("4"));
    ASSERT_TRUE(waitUntil([] { return openDialog() && openDialog()->windowTitle() == "Construction Codes"; }));
    ASSERT_TRUE(pressDialogButton("Accept"));
    ASSERT_TRUE(waitUntil([&] { return rebuiltSince(first); }));
    settle();
    EXPECT_NE(named("Construction B4"), nullptr);
    // The letter B and the number 4 are joined into the code B4, and the mode column is set to
    // "codes" along with it.
    EXPECT_EQ(stored("construction_mode, construction_order"), "codes|B4\n");
}

TEST_F(PoleScreenTest, ConstructionButtonWaitsForAnOpenDialog) {
    openPole();
    // Opens a keypad on the pole screen, which therefore has to be shown first.
    norv::test::HeldKeypad held;
    QTest::mouseClick(named("Construction "), Qt::LeftButton);
    QCoreApplication::processEvents();
    held.close();
    // The press made while the keypad was open is dropped, not kept for later: once the keypad
    // closes, no construction dialog follows.
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(PoleScreenTest, BrandHelpPicksOnTheHandheld) {
    importCatalogs();
    struct Case {
        const char* help;
        const char* row;
        const char* column;
        const char* stored;
    };
    // A row's button reads code, space, name, and the code alone is stored: "DF Douglas Fir"
    // stores DF.
    for (const Case& c : {Case{"Orig Treat additional information", "P Pentachlorophenol", "preservative", "P"},
                          Case{"Species additional information", "DF Douglas Fir", "species", "DF"}}) {
        openPole();
        const QPointer<QAbstractButton> first = firstBuild();
        ASSERT_NE(first, nullptr);
        QTest::mouseClick(named(c.help), Qt::LeftButton);
        ContentDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(findButton(dialog, c.row), nullptr) << c.row;
        // In the handheld layout the rows are touch targets, hence the least height of 44 pixels.
        EXPECT_GE(findButton(dialog, c.row)->height(), 44);
        ASSERT_TRUE(pressDialogButton(c.row));
        // A pick builds the pole screen again, so the stored value is read only once the new
        // screen is up.
        ASSERT_TRUE(waitUntil([&] { return rebuiltSince(first); }));
        settle();
        EXPECT_EQ(stored(c.column), std::string(c.stored) + "\n");
    }
    EXPECT_EQ(named<QComboBox>("Species")->currentText(), "DF");
}

TEST_F(PoleScreenTest, BrandHelpOnlyShowsOtherwise) {
    importCatalogs();
    changeRecord([](pole::Inspection& r) { r.fields["species"] = "SP"; });
    openPole();
    const pole::Inspection before = records->loadInspection(record);

    // Handheld, closed without a pick.
    EXPECT_EQ(held(), before) << "opening the record changed nothing";
    QTest::mouseClick(named("Species additional information"), Qt::LeftButton);
    // Held by QPointer because the dialog is destroyed once it is closed, and `gone` waits for
    // that.
    const QPointer<ContentDialog> picker = waitForDialog();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(pressDialogButton("Close"));
    ASSERT_TRUE(gone(picker));
    EXPECT_EQ(stored("species"), "SP\n");
    EXPECT_EQ(held(), before);
}

// Record entry alone over a window of the test's own in the tablet layout:
// the pole screen's brand help lists the rows without picking.
class OwnPoleScreenTest : public norv::test::ScreenTest {
protected:
    norv::test::AppFakes fakes;
};

TEST_F(OwnPoleScreenTest, BrandHelpInTheTabletLayoutOnlyShows) {
    // Declared before `entry`, so it is destroyed after it and the context outlives the record
    // entry that was built from it.
    norv::test::OwnContext own(fakes, pole::Mode::Tablet);
    // The database the context has open, used by the test as well, so the catalogs and the record
    // are written through the same object record entry works with.
    pole::Database& records = *own.context().openDatabase().get();
    pole::ReferenceStore(records).importBrandCatalogs(
        {pole::config::readBrandCatalog(pole::assetsDirectory() / "SpeciesBrands.xml", "species"),
         pole::config::readBrandCatalog(pole::assetsDirectory() / "TreatBrands.xml", "preservative")});
    pole::Inspection made = records.createInspection();
    made.header.job_number = "J-7";
    made.header.weather = "Sunny";
    made.fields["species"] = "SP";
    records.saveInspection(made);
    const pole::Inspection before = records.loadInspection(made.id);
    // Makes the saved record the current one directly, as there is no HOME here to open it from.
    own.context().record().replace(before);
    pole::RecordEntry entry(own.context().partsFor<pole::RecordEntry::Parts>(), norv::test::idleRooms());
    entry.showPole();
    ASSERT_TRUE(showing<pole::PoleScreen>());
    const auto stored = [&made] {
        return norv::test::sqlite(pole::dataDirectory() / "inspections.sqlite3",
                                  fmt::format("SELECT species FROM inspections WHERE id={};", made.id));
    };
    // The record as record entry holds it: saved as the screens save it, then read back.
    const auto held = [&] {
        // There is no HEADER to go through here, so record entry is asked to save directly. As in
        // the other fixture, this brings anything wrongly held in memory into the file.
        EXPECT_TRUE(entry.saveCurrentInspection());
        return records.loadInspection(made.id);
    };

    QAbstractButton* help = norv::test::pageNamed(QStringLiteral("Species additional information"));
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(help, Qt::LeftButton);
    const QPointer<ContentDialog> dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Species");
    // The same text is a button in the handheld layout, where pressing it picks the species.
    EXPECT_EQ(findButton(dialog, "DF Douglas Fir"), nullptr) << "rows are not buttons";
    bool listed = false;
    // Finding the name as a label of its own shows that the dialog lists the rows and did not
    // simply open empty.
    for (QLabel* text : dialog->findChildren<QLabel*>()) listed = listed || text->text() == "Douglas Fir";
    EXPECT_TRUE(listed);
    ASSERT_TRUE(pressDialogButton("Close"));
    ASSERT_TRUE(waitUntil([&dialog] { return dialog.isNull(); }));
    EXPECT_EQ(stored(), "SP\n");
    EXPECT_EQ(held(), before);
}

TEST_F(PoleScreenTest, BrandHelpPickIsUndoneWhenTheSaveFails) {
    importCatalogs();
    openPole();
    const pole::Inspection before = records->loadInspection(record);
    // Set after the screen is open, so that the pick is the save that fails.
    refuseSaves();
    QTest::mouseClick(named("Species additional information"), Qt::LeftButton);
    const QPointer<ContentDialog> picker = waitForDialog();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(pressDialogButton("WC Western Red Cedar"));
    // The dialog still closes although the save failed; the failure is told in the status line.
    ASSERT_TRUE(gone(picker));
    EXPECT_EQ(status(), "Save failed: disk is full");
    allowSaves();
    // If the picked WC had stayed in memory, this save would write it and the records would
    // differ.
    EXPECT_EQ(held(), before);
}

// Realistic values at handheld size: everything named, touchable and
// inside the width; NORV_SCREENSHOT_DIR receives a picture of the screen.
TEST_F(PoleScreenTest, HandheldLayoutFitsAndCanBeTouched) {
    importCatalogs();
    // The fixture's record becomes the earlier one, P-1041, and the record made next is the one
    // shown.
    changeRecord([](pole::Inspection& previous) { previous.pole_number = "P-1041"; });
    record = newRecord([](pole::Inspection& r) {
        r.header.map_number = "M-1200";
        r.header.location = "County Rd 12 at Elm St";
        r.pole_number = "P-1042";
        // This assignment replaces the whole field map, so `construction_order` has to be added
        // after it or it would be lost.
        r.fields = {{"vintage", "1978"},         {"species", "SP"},    {"preservative", "CCA"},
                    {"class", "4"},              {"height", "40"},     {"original", "41"},
                    {"effective", "37"},         {"decay_this", "3"},  {"decay_last", "1"},
                    {"previous_treatment", "TR 2014"}, {"internal_treat", "1"}, {"boron_count", "4"},
                    {"tamblex", "1"},            {"disposition", "REJECT"}, {"estimated", "1"}};
        r.construction_codes = {"A1", "C5"};
        r.fields["construction_order"] = "C5,A1";
        r.inspection_methods = {"Sound & Bore", "Excavate"};
    });
    // Grounding brings the CUSTOM FIELDS button onto the page, so the layout is measured with it.
    applyChanged(app, [](pole::DeviceSettings& s) { s.groundingEnabled = true; });
    openPole();
    QCoreApplication::processEvents();

    norv::test::expectHandheldLayout("filled pole screen");
    norv::test::screenshot(QStringLiteral("pole-screen"));

    // A new record: every caption in its required emphasis, wider than plain.
    record = newRecord();
    openPole();
    norv::test::expectHandheldLayout("empty pole screen");
}

}  // namespace

namespace {

// The flag boxes take a tap anywhere on their row: at the row's edges, well
// away from the small box and its text.
TEST_F(PoleScreenTest, FlagBoxesTakeATapAnywhereOnTheirRow) {
    openPole();
    QCoreApplication::processEvents();
    for (const char* name : {"Estimated?", "IT"}) {
        QCheckBox* box = nullptr;
        // Hidden boxes of the same name are passed over, since only the visible one can be tapped.
        for (QCheckBox* found : norv::test::contentPanel()->findChildren<QCheckBox*>())
            if (found->accessibleName() == QString::fromUtf8(name) && found->isVisible()) box = found;
        ASSERT_NE(box, nullptr) << name;
        QWidget* row = box->parentWidget();
        // The box's rectangle in its row's coordinates, so that the two can be compared edge by
        // edge.
        const QRect inRow(box->mapTo(row, QPoint(0, 0)), box->size());
        EXPECT_GE(box->height(), 48) << name;
        EXPECT_GE(inRow.left(), 0) << name;
        // Flush right edges give 0, and -1 lets the box run over by a single pixel.
        EXPECT_GE(row->rect().right() - inRow.right(), -1) << name << ": the box leaves its row";
        // The box may be up to 2 pixels narrower than its row.
        EXPECT_GE(inRow.width() + 2, row->width()) << name << ": the box covers " << inRow.width() << " of its "
                                                   << row->width() << " px row";
        // One tap just inside the top left corner and one just inside the bottom right. Each must
        // toggle the box, so after both it is back in its first state.
        for (const QPoint at : {QPoint(2, 2), QPoint(box->width() - 3, box->height() - 3)}) {
            const bool before = box->isChecked();
            QTest::mouseClick(box, Qt::LeftButton, {}, at);
            EXPECT_NE(box->isChecked(), before) << name << " at " << at.x() << "," << at.y();
        }
    }
}

// An edit leaves the page where the person had it: a keypad value or a
// typed one moves neither the page nor NEXT under the finger, from the top
// of the page or from its end, and the saved confirmation shows.
TEST_F(PoleScreenTest, EditsLeaveThePageWhereItIs) {
    openPole();
    QCoreApplication::processEvents();
    struct Case {
        const char* what;
        std::function<void()> edit;
    };
    // Each edit runs twice, so the button is found by the start of its name: the first round
    // leaves "Circumference 40" behind. Clear makes the second round enter 40 again instead of
    // adding to it. Returning the void call skips the failure line after the loop.
    const std::vector<Case> edits = {
        {"keypad",
         [this] {
             for (QAbstractButton* field : norv::test::contentPanel()->findChildren<QAbstractButton*>())
                 if (field->accessibleName().startsWith("Circumference ") && field->isVisible())
                     return keypad(field->accessibleName(), {"Clear", "4", "0", "Accept"}, "Circumference");
             ADD_FAILURE() << "no Circumference button";
         }},
        {"typing",
         [this] {
             auto* box = named<QLineEdit>("Pole #");
             ASSERT_NE(box, nullptr);
             QTest::mouseClick(box, Qt::LeftButton);
             QTest::keyClicks(box, "7");
             settle();
         }},
    };
    QScrollBar* bar = norv::test::pageScroller()->verticalScrollBar();
    // Without room to scroll, the top and the end would be the same place and the test would prove
    // nothing.
    ASSERT_GT(bar->maximum(), 0) << "the page scrolls at 390 x 844";
    for (const bool atEnd : {false, true}) {
        for (const Case& c : edits) {
            SCOPED_TRACE(std::string(c.what) + (atEnd ? " at the end of the page" : " at its top"));
            QAbstractButton* next = named("Continue to Notes");
            ASSERT_NE(next, nullptr);
            // The page is put in place before NEXT is measured, so the comparison covers the edit
            // alone.
            bar->setValue(atEnd ? bar->maximum() : 0);
            const norv::test::PagePlace before = norv::test::pagePlace(next);
            const bool nextInSight = norv::test::inSight(next);
            c.edit();
            // The same button object is measured before and after, so the edit also has to leave
            // the page's controls in place rather than build them again.
            EXPECT_EQ(norv::test::pagePlace(next), before);
            // Compared with its state before the edit, since NEXT need not be in sight when the
            // page is at its top.
            EXPECT_EQ(norv::test::inSight(next), nextInSight) << "NEXT is covered";
            EXPECT_TRUE(status().startsWith("Saved locally.")) << status().toStdString();
            EXPECT_TRUE(norv::test::statusInSight()) << "the saved confirmation is out of sight";
        }
    }
}

}  // namespace
