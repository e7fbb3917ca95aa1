/*
 * Drives the editor's real window with clicks and keystrokes, then compares what it shows with the
 * draft in memory and the files in the data folder. Apart from the start-up test, each test gets a
 * freshly launched editor from the fixture, which also rejects dialogs left open and clears the
 * process-wide folder settings afterwards. Dialogs open and close through the event loop, so a
 * step usually clicks, waits for the dialog by title, answers it and waits for it to go before
 * reading rows, status or files. Lists are rebuilt along the way, so they are looked up again by
 * name rather than kept.
 */
#include "Configuration/Catalogs.h"
#include "EditorDriver.h"
#include "Platform/NamedMutex.h"

#include <QCoro/QCoroTask>
#include <QIcon>
#include <QImage>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <regex>

namespace {

using namespace norv::test::editor;
using norv::test::readFile;

// The draft cannot be read while another configuration operation runs:
// the start-up ends with that message and leaves no scratch folder.
TEST(EditorStartup, StopsWhileAnotherOperationHoldsTheLock) {
    // The fixture is not used here because its constructor already calls onLaunched, before a test
    // body could take the lock.
    const norv::test::TestEnvironment env;
    pole::setDataDirectoryOverride(env / "data");
    // The name has to match the lock that the configuration code takes; under another name the
    // launch would not be refused. The mutex object outlives the editor's scope below.
    pole::platform::NamedMutex other("Local\\DWKS-NORV-Configuration");
    ASSERT_EQ(other.tryLock(), pole::platform::LockResult::Acquired);
    {
        pole::Editor editor;
        // The refusal has to leave onLaunched as an exception carrying this text. With no window
        // yet, there is nothing to show a dialog on.
        EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { editor.onLaunched(); }),
                  "Another configuration operation is active.");
        // editorWindow() also finds hidden windows, so null means that none exists, not just that
        // none is shown.
        EXPECT_EQ(editorWindow(), nullptr);
    }
    // Checked after the inner scope has destroyed the editor, so it also covers whatever its
    // destructor leaves behind.
    EXPECT_FALSE(fs::exists(env / "data" / "configuration"));
    // These settings belong to the process, not to the editor. Without the reset, later tests
    // would still point at this test's folder.
    pole::setDataDirectoryOverride({});
    pole::config::setConfigurationFolders({}, {});
    pole::diagnostics::configureLogFolder({}, "NORV");
}

TEST_F(EditorTest, StartsOnTheCustomersWithEveryControlNamed) {
    // The fixture has launched the editor by now, so both lines must already be on disk while it
    // is still running.
    const std::string log = readFile(data() / "logs" / "NORVconfig-startup.log");
    for (const char* line : {"Configuration editor launched", "Configuration editor window activated"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    // Launching must leave the device settings equal to the shipped file, byte for byte.
    EXPECT_EQ(readFile(data() / "settings.xml"), readFile(pole::assetsDirectory() / "settings.xml"));
    std::vector<std::string> scratch;
    for (const auto& entry : fs::directory_iterator(configuration())) scratch.push_back(entry.path().filename());
    // Before any save the folder holds the scratch folder and nothing else: no active.txt, no
    // previous.txt and no saved version.
    ASSERT_EQ(scratch.size(), 1u);
    const std::regex scratchName(R"(editor-\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})");
    // regex_match needs the whole name to fit: upper-case hexadecimal digits in groups of
    // 8-4-4-4-12 inside braces. A suffix or a lower-case digit fails.
    EXPECT_TRUE(std::regex_match(scratch[0], scratchName)) << scratch[0];

    EXPECT_EQ(window()->windowTitle(), QStringLiteral("NORV Configuration Editor"));
    // The window carries the editor's own icon.
    const QImage icon(QString::fromStdString((pole::assetsDirectory() / "icons" / "NORVconfig.png").string()));
    ASSERT_FALSE(icon.isNull());
    ASSERT_FALSE(window()->windowIcon().isNull());
    // The pixmap is asked for at the file's own size, and both images are brought to one pixel
    // format, because QImage counts images of different formats as unequal.
    EXPECT_EQ(window()->windowIcon().pixmap(icon.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              icon.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    for (const char* name : {"Customers", "Species", "Original Treatments", "Comment Abbreviations", "Weather",
                             "Company & Branding", "Sync Server", "Export Configuration", "SAVE TO NORV",
                             "REVERT UNSAVED", "Invoices", "EXT FIELDS", "Add", "Edit", "Delete", "Move Up",
                             "Move Down"}) {
        EXPECT_NE(named<QPushButton>(window(), QString::fromUtf8(name)), nullptr) << name;
    }
    EXPECT_EQ(rows(QStringLiteral("Customers")),
              std::vector<std::string>{"Wrenholt Electric Cooperative  |  1200 Cooperative Way  Wrenholt NE 68801"});
    expectNamedTargets(window());

    click(window(), QStringLiteral("Add"));
    ContentDialog* dialog = waitForDialog(QStringLiteral("Add entry"));
    ASSERT_NE(dialog, nullptr);
    // The earlier call skipped whatever was not visible, so the dialog's controls need a check of
    // their own once it is open.
    expectNamedTargets(dialog);
    EXPECT_LE(dialog->width(), 760);
    EXPECT_TRUE(window()->geometry().contains(dialog->geometry())) << "dialog outside the window";

    // The scratch folder is the editor's own: it goes with the window, once
    // the dismissed dialog has shown the list again.
    const QPointer<QListWidget> shown = list(QStringLiteral("Customers"));
    dialog->reject();
    // The QPointer turns null when the old list is destroyed. Waiting for that and for a new list
    // under the same name shows that the rebuild is over before the window is closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown && list(QStringLiteral("Customers")); }, waitMs));
    // Nothing was edited, so the window closes without a question and the scratch folder can be
    // checked at once.
    window()->close();
    EXPECT_FALSE(fs::exists(configuration() / scratch[0]));
}

// On a handheld-sized screen the navigation goes above the content, which
// keeps the whole width: no button is cut and nothing scrolls sideways.
TEST_F(EditorTest, NarrowWindowKeepsEveryButtonWhole) {
    // Placed once it is first active; the user's resize comes after.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    window()->resize(366, 795);
    // Lets the resize and the new layout take effect before the click, which needs the buttons in
    // their final places.
    QCoreApplication::processEvents();
    click(window(), QStringLiteral("Weather"));
    // A layout whose minimum size is wider than the window would push the window wider, so an
    // unchanged 366 shows that the section fits.
    EXPECT_EQ(window()->width(), 366) << "the content needs a wider window";
    expectNamedTargets(window());
    for (QPushButton* button : window()->findChildren<QPushButton*>()) {
        if (!button->isVisible()) continue;
        SCOPED_TRACE(button->accessibleName().toStdString());
        // The caption's measured width plus 24 px must fit: a caption 100 px wide needs a button
        // of at least 124 px.
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 24);
        // Button positions are relative to their parents, so they are mapped to the window first.
        // QRect::right() is left + width - 1, so a button flush with the window's edge gives 365.
        const QRect shown(button->mapTo(window(), QPoint(0, 0)), button->size());
        EXPECT_LE(shown.right(), window()->width());
    }
    // Dialogs take the window's width less 64, kept between 280 and 760.
    click(window(), QStringLiteral("Add"));
    ContentDialog* dialog = waitForDialog(QStringLiteral("Add entry"));
    ASSERT_NE(dialog, nullptr);
    // 366 - 64 = 302, which lies between the two limits, so neither of them applies here.
    EXPECT_EQ(dialog->width(), 366 - 64);
    EXPECT_TRUE(window()->geometry().contains(dialog->geometry()));
}

// The focus frame of the editor's buttons is black on every colour, white
// captions and all (its edge, where the frame goes, as the screen shows it).
TEST_F(EditorTest, FocusedButtonsAreFramedInBlackOnEveryColour) {
    // A widget has keyboard focus only in an active window; without this wait the hasFocus() check
    // below could fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    for (const char* name : {"SAVE TO NORV", "Add", "Delete", "Edit"}) {
        SCOPED_TRACE(name);
        QPushButton* button = named<QPushButton>(window(), QString::fromUtf8(name));
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        // Grabs that part of the window rather than the button alone, so anything drawn over the
        // button by another widget is in the picture too.
        const QImage image = window()->grab(QRect(button->mapTo(window(), QPoint(0, 0)), button->size())).toImage();
        // Samples the two outermost pixels halfway along the left and top edges, so the frame must
        // be at least two pixels thick there.
        for (const QPoint at : {QPoint(0, image.height() / 2), QPoint(1, image.height() / 2), QPoint(image.width() / 2, 0),
                                QPoint(image.width() / 2, 1)}) {
            EXPECT_EQ(QColor(image.pixel(at)).name().toStdString(), "#000000") << at.x() << "," << at.y();
        }
    }
}

// Add, edit, move and delete in each list, through the buttons and the
// entry dialog as a person would.
TEST_F(EditorTest, EditsEveryList) {
    // The first pair of `added` is also used to check that the Edit dialog opened on the new
    // entry. `change` retypes one box and leaves the others as they were. `section` and `list`
    // differ for Species, whose list is named "Pole Species".
    struct Case {
        const char* section;  // navigation button
        const char* list;     // the list's name: the section title
        std::vector<std::pair<QString, QString>> added;
        std::string addedRow;
        std::pair<QString, QString> change;
        std::string changedRow;
    };
    // The row text is a summary: "Unit 2" from the second address line does not appear in it. The
    // changed abbreviation contains & and <>, which XML reserves, and has to come back exactly as
    // typed.
    const Case cases[] = {
        {"Customers", "Customers",
         {{"Customer name", "Ridge Power"}, {"Address line 1", "5 Ridge Rd"}, {"Address line 2", "Unit 2"},
          {"City", "Ord"}, {"State", "NE"}, {"Postal code", "68862"}},
         "Ridge Power  |  5 Ridge Rd  Ord NE 68862", {"City", "Burwell"}, "Ridge Power  |  5 Ridge Rd  Burwell NE 68862"},
        {"Species", "Pole Species", {{"Code", "RS"}, {"Name", "Red Spruce"}}, "RS    Red Spruce", {"Name", "Black Spruce"},
         "RS    Black Spruce"},
        {"Original Treatments", "Original Treatments", {{"Code", "BOR"}, {"Name", "Borate"}}, "BOR    Borate",
         {"Code", "BOR-2"}, "BOR-2    Borate"},
        {"Comment Abbreviations", "Comment Abbreviations", {{"Code", "GW"}, {"Definition", "Guy wire slack"}},
         "GW    Guy wire slack", {"Definition", "Guy wire & anchor <loose>"}, "GW    Guy wire & anchor <loose>"},
        {"Weather", "Weather", {{"Weather condition", "Ash Fall"}}, "Ash Fall", {"Weather condition", "Freezing Fog"},
         "Freezing Fog"},
    };
    for (const Case& c : cases) {
        const QString title = QString::fromUtf8(c.list);
        SCOPED_TRACE(c.list);
        click(window(), QString::fromUtf8(c.section));
        ASSERT_NE(list(title), nullptr);
        // Taken after the section is open. The case ends by expecting these same rows again, so it
        // leaves its list as it found it.
        const std::vector<std::string> before = rows(title);

        click(window(), QStringLiteral("Add"));
        fillAndAccept(waitForDialog(QStringLiteral("Add entry")), c.added);
        waitForNoDialog();
        std::vector<std::string> expected = before;
        expected.push_back(c.addedRow);
        expectRows(title, expected);
        EXPECT_EQ(status(), QStringLiteral("Unsaved changes. Save to NORV or export NORV.cfg."));

        // A new entry goes to the end. For Customers, one shipped row plus the new one gives last
        // = 1, and the swap below exchanges rows 1 and 0. A list that started empty would have no
        // row at last - 1.
        const int last = static_cast<int>(expected.size()) - 1;
        select(title, last);
        click(window(), QStringLiteral("Edit"));
        ContentDialog* edit = waitForDialog(QStringLiteral("Edit entry"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(named<QLineEdit>(edit, c.added.front().first)->text(), c.added.front().second);
        fillAndAccept(edit, {c.change});
        waitForNoDialog();
        expected.back() = c.changedRow;
        expectRows(title, expected);

        // Selected again so that the move does not depend on the selection surviving the rebuild
        // after the edit.
        select(title, last);
        click(window(), QStringLiteral("Move Up"));
        std::swap(expected[last], expected[last - 1]);
        // Move Up opens no dialog, so the new order is read at once. The selection has to follow
        // the entry, because the Delete below acts on the selected row.
        EXPECT_EQ(rows(title), expected);
        EXPECT_EQ(list(title)->currentRow(), last - 1);

        // Cancel keeps the entry; Delete removes it.
        click(window(), QStringLiteral("Delete"));
        click(waitForDialog(QStringLiteral("Delete entry")), QStringLiteral("Cancel"));
        waitForNoDialog();
        // Runs pending events first, so that a deletion made in spite of Cancel would show in the
        // rows.
        QTest::qWait(0);
        EXPECT_EQ(rows(title), expected);

        click(window(), QStringLiteral("Delete"));
        ContentDialog* confirm = waitForDialog(QStringLiteral("Delete entry"));
        ASSERT_NE(confirm, nullptr);
        // Clicked inside the dialog, since the window has a button of the same name.
        click(confirm, QStringLiteral("Delete"));
        waitForNoDialog();
        // Deleting the moved entry restores the first order: [A, new] becomes [new, A] and then
        // [A].
        expectRows(title, before);
    }
    // The draft counts as changed even though each list is back to the rows it started with.
    EXPECT_TRUE(editor->draft().isDirty());
}

TEST_F(EditorTest, RefusedEntryKeepsTheDialogOpenWithTheMessage) {
    const pole::config::FileSet before = editor->draft().files();
    struct Case {
        const char* section;
        std::vector<std::pair<QString, QString>> values;
        QString refusal;
    };
    // The first case repeats the name of the shipped customer. The second types 65 characters, one
    // more than the limit, and the box has to take them all, as the check on its text below shows.
    const Case cases[] = {
        {"Customers",
         {{"Customer name", "Wrenholt Electric Cooperative"}, {"Address line 1", "1 Elm"}, {"City", "Ord"},
          {"State", "NE"}, {"Postal code", "68862"}},
         "Cannot read Customers.xml. Check the Customers root, unique customer names and contact attributes."},
        {"Weather", {{"Weather condition", QString(65, QLatin1Char('w'))}},
         "Weather choices must be unique nonempty names (up to 64 characters)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        click(window(), QString::fromUtf8(c.section));
        click(window(), QStringLiteral("Add"));
        ContentDialog* dialog = waitForDialog(QStringLiteral("Add entry"));
        fillAndAccept(dialog, c.values);
        // Gives a dialog that was wrongly accepted the chance to close before the next check.
        // Comparing pointers also rules out a new dialog opened in its place.
        QTest::qWait(0);
        ASSERT_EQ(openDialog(), dialog);
        // The label is found by its accessible name, so the whole refusal text must match.
        QLabel* line = named<QLabel>(dialog, c.refusal);
        ASSERT_NE(line, nullptr) << "message line";
        // The whole message shows: the dialog grew to the wrapped text.
        EXPECT_GE(line->height(), line->heightForWidth(line->width()));
        EXPECT_EQ(named<QLineEdit>(dialog, c.values.front().first)->text(), c.values.front().second);
        EXPECT_TRUE(window()->geometry().contains(dialog->geometry()));
        click(dialog, QStringLiteral("Cancel"));
        waitForNoDialog();
    }
    // The refused entries must not have reached the draft, not even for a moment that leaves it
    // marked as changed.
    EXPECT_EQ(editor->draft().files(), before);
    EXPECT_FALSE(editor->draft().isDirty());
}

// Save makes a version the field program's readers load; revert drops
// unsaved edits; restore swaps back to the version before the save.
TEST_F(EditorTest, SavesRevertsAndRestores) {
    click(window(), QStringLiteral("Species"));
    click(window(), QStringLiteral("Add"));
    fillAndAccept(waitForDialog(QStringLiteral("Add entry")), {{"Code", "RS"}, {"Name", "Red Spruce"}});
    waitForNoDialog();
    click(window(), QStringLiteral("SAVE TO NORV"));
    EXPECT_EQ(status(), QStringLiteral("Saved to NORV. Restart a running NORV instance to refresh all cached lists. "
                                       "Device settings were preserved."));
    EXPECT_FALSE(editor->draft().isDirty());
    // Both are kept for the end of the test, when Restore must have made the two files trade
    // contents.
    const std::string saved = readFile(configuration() / "active.txt");
    const std::string baseline = readFile(configuration() / "previous.txt");
    // The path names the shipped file, yet the entry just saved must come back last, so the reader
    // has to go through the active configuration and not simply open that path.
    EXPECT_EQ(pole::config::readBrandCatalog(pole::assetsDirectory() / "SpeciesBrands.xml", "species").brands.back(),
              (pole::Brand{"RS", "Red Spruce"}));

    click(window(), QStringLiteral("Add"));
    fillAndAccept(waitForDialog(QStringLiteral("Add entry")), {{"Code", "WS"}, {"Name", "White Spruce"}});
    waitForNoDialog();
    // The rows now end with the unsaved White Spruce. Without it they are what the revert has to
    // bring back, ending with the saved Red Spruce.
    std::vector<std::string> reverted = rows(QStringLiteral("Pole Species"));
    reverted.pop_back();
    click(window(), QStringLiteral("REVERT UNSAVED"));
    ContentDialog* revert = waitForDialog(QStringLiteral("Revert unsaved changes?"));
    ASSERT_NE(revert, nullptr);
    click(revert, QStringLiteral("Revert"));
    waitForNoDialog();
    EXPECT_TRUE(QTest::qWaitFor([&] { return status() == QStringLiteral("Reloaded saved configuration."); }, waitMs));
    expectRows(QStringLiteral("Pole Species"), reverted);
    EXPECT_EQ(reverted.back(), "RS    Red Spruce");
    EXPECT_FALSE(editor->draft().isDirty());

    click(window(), QStringLiteral("Export Configuration"));
    click(window(), QStringLiteral("Restore previous saved configuration"));
    ContentDialog* restore = waitForDialog(QStringLiteral("Restore previous configuration?"));
    ASSERT_NE(restore, nullptr);
    click(restore, QStringLiteral("Restore"));
    waitForNoDialog();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return status() == QStringLiteral("Previous configuration restored. Restart NORV to refresh its cached lists."); },
        waitMs));
    // The restore exchanges the two versions: active.txt names the one from before the save, and
    // previous.txt the one that was saved.
    EXPECT_EQ(readFile(configuration() / "active.txt"), baseline);
    EXPECT_EQ(readFile(configuration() / "previous.txt"), saved);
    click(window(), QStringLiteral("Species"));
    // Red Spruce was appended after the shipped entries, so the shipped last row is last again
    // once it is gone.
    EXPECT_EQ(rows(QStringLiteral("Pole Species")).back(), "X    Unknown");
}

TEST_F(EditorTest, AnotherOperationHoldingTheLockChangesNothing) {
    click(window(), QStringLiteral("Weather"));
    click(window(), QStringLiteral("Add"));
    fillAndAccept(waitForDialog(QStringLiteral("Add entry")), {{"Weather condition", "Ash Fall"}});
    waitForNoDialog();
    // Copied after the edit, so the comparisons below show that the failed save and the failed
    // restore both keep Ash Fall.
    const pole::config::FileSet draft = editor->draft().files();

    // Taken only now because the launch in the fixture needs the same lock and would have been
    // refused.
    pole::platform::NamedMutex other("Local\\DWKS-NORV-Configuration");
    ASSERT_EQ(other.tryLock(), pole::platform::LockResult::Acquired);
    click(window(), QStringLiteral("SAVE TO NORV"));
    ContentDialog* message = waitForDialog(QStringLiteral("Unable to complete"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(messageOf(message), QStringLiteral("Another configuration operation is active."));
    click(message, QStringLiteral("Dismiss"));
    waitForNoDialog();
    // Nothing has been saved in this data folder yet, so the file's absence shows that the refused
    // save did not activate a version.
    EXPECT_FALSE(fs::exists(configuration() / "active.txt"));
    EXPECT_TRUE(editor->draft().isDirty());
    EXPECT_EQ(editor->draft().files(), draft);

    click(window(), QStringLiteral("Export Configuration"));
    click(window(), QStringLiteral("Restore previous saved configuration"));
    click(waitForDialog(QStringLiteral("Restore previous configuration?")), QStringLiteral("Restore"));
    ContentDialog* failed = waitForDialog(QStringLiteral("Restore failed"));
    // This dialog is not answered here; the fixture's destructor rejects it before it destroys the
    // editor.
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(messageOf(failed), QStringLiteral("Another configuration operation is active."));
    EXPECT_EQ(editor->draft().files(), draft);
    EXPECT_FALSE(fs::exists(configuration() / "active.txt"));
}

// The presenter shows one dialog at a time and makes the editor busy, and
// a busy editor ignores its buttons.
TEST_F(EditorTest, PresenterDialogMakesTheButtonsIdle) {
    ContentDialog first(window());
    first.setTitle(QStringLiteral("First"));
    first.setCloseButtonText(QStringLiteral("Dismiss"));
    // The task is kept and not awaited, because it stays pending until `first` is answered.
    // `first` has to live until the task has finished.
    QCoro::Task<pole::ui::ContentDialogResult> shown = editor->showDialog(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isVisible(); }, waitMs));
    EXPECT_TRUE(presenterBusy());

    ContentDialog second(window());
    // A refused dialog gives None at once. If it were shown instead, this wait would not end,
    // since nothing here answers it.
    EXPECT_EQ(QCoro::waitFor(editor->showDialog(second)), pole::ui::ContentDialogResult::None);
    EXPECT_FALSE(second.isVisible());

    // Calls the button's own click() instead of sending a mouse event, so the open dialog cannot
    // be what stops it: the editor itself has to ignore the button.
    named<QPushButton>(window(), QStringLiteral("Weather"))->click();
    EXPECT_NE(list(QStringLiteral("Customers")), nullptr);
    EXPECT_EQ(list(QStringLiteral("Weather")), nullptr);

    first.reject();
    EXPECT_EQ(QCoro::waitFor(std::move(shown)), pole::ui::ContentDialogResult::None);
    EXPECT_FALSE(presenterBusy());
    // The same call now works, which shows that the earlier one was ignored because the editor was
    // busy and not for another reason.
    named<QPushButton>(window(), QStringLiteral("Weather"))->click();
    EXPECT_NE(list(QStringLiteral("Weather")), nullptr);
}

// What a section reported stays with it; a draft with unsaved edits says so
// wherever the person goes.
TEST_F(EditorTest, AStatusBelongsToTheSectionThatShowedIt) {
    // Another section, or the invoice designer and back.
    for (const char* next : {"Weather", "Invoices"}) {
        SCOPED_TRACE(next);
        // Saving works with nothing changed, so the draft stays clean and the next section has no
        // unsaved edits to report.
        click(window(), QStringLiteral("SAVE TO NORV"));
        ASSERT_TRUE(status().startsWith(QStringLiteral("Saved to NORV.")));
        click(window(), QString::fromUtf8(next));
        EXPECT_EQ(status(), QString());
    }
    ASSERT_NE(named<QListWidget>(window(), QStringLiteral("Invoice templates")), nullptr);
    // Return leads back to Weather, the section open before the designer, so the next step selects
    // there without navigating.
    click(window(), QStringLiteral("Return"));
    EXPECT_EQ(status(), QString());

    // Row 1 is the first row with another above it, so Move Up has something to change.
    select(QStringLiteral("Weather"), 1);
    click(window(), QStringLiteral("Move Up"));
    ASSERT_EQ(status(), QStringLiteral("Unsaved changes. Save to NORV or export NORV.cfg."));
    click(window(), QStringLiteral("Species"));
    EXPECT_EQ(status(), QStringLiteral("Unsaved changes. Save to NORV or export NORV.cfg."));
}

TEST_F(EditorTest, ClosingADirtyEditorAsksFirst) {
    // The path is looked up while the folder exists; scratchFolder() expects to find exactly one.
    const fs::path scratch = scratchFolder();
    click(window(), QStringLiteral("Weather"));
    select(QStringLiteral("Weather"), 1);
    click(window(), QStringLiteral("Move Up"));
    ASSERT_TRUE(editor->draft().isDirty());

    window()->close();
    ContentDialog* ask = waitForDialog(QStringLiteral("Unsaved configuration"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(messageOf(ask), QStringLiteral("Discard changes and close the editor?"));
    click(ask, QStringLiteral("Cancel"));
    waitForNoDialog();
    // After Cancel the editor goes on working, so both its window and its scratch folder must
    // still be there.
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(fs::exists(scratch));

    window()->close();
    click(waitForDialog(QStringLiteral("Unsaved configuration")), QStringLiteral("Discard"));
    // A closed window is hidden but still exists, so window() can be asked here without returning
    // null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window()->isVisible(); }, waitMs));
    EXPECT_FALSE(fs::exists(scratch));
}

// A question about something that cannot be undone opens on its safe
// button, which is also its default: Return keeps what it asks about.
TEST_F(EditorTest, QuestionsOpenOnTheirSafeChoice) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    // Each call swaps the first two rows, so a second call puts them back in order. The cases
    // below still expect the draft to count as changed then.
    const auto dirty = [this] {
        click(window(), QStringLiteral("Weather"));
        select(QStringLiteral("Weather"), 1);
        click(window(), QStringLiteral("Move Up"));
    };
    const fs::path existing = env / "exported";
    fs::create_directories(existing);
    norv::test::writeFile(existing / "NORV.cfg", "earlier");
    // `open` brings the question up, and `kept` tells whether what it asks about survived the
    // Return key.
    struct Case {
        const char* title;
        const char* safe;
        std::function<void()> open;
        std::function<bool()> kept;
    };
    // The cases share one editor and their order matters. The restore case makes no edit and
    // relies on the changes left by those before it. The "Discard unsaved changes?" case expects
    // no file dialog so far, so it precedes the export case, which uses the chooser. The designer
    // case comes last because Stay leaves the designer open.
    const Case cases[] = {
        {"Unsaved configuration", "Cancel", [&] { dirty(); window()->close(); }, [&] { return window()->isVisible(); }},
        {"Discard unsaved changes?", "Cancel",
         [&] {
             dirty();
             click(window(), QStringLiteral("Export Configuration"));
             click(window(), QStringLiteral("Open an existing NORV.cfg"));
         },
         [&] { return chooser->requests.empty() && editor->draft().isDirty(); }},
        {"Revert unsaved changes?", "Cancel",
         [&] {
             dirty();
             click(window(), QStringLiteral("REVERT UNSAVED"));
         },
         [&] { return editor->draft().isDirty(); }},
        {"Restore previous configuration?", "Cancel",
         [&] {
             click(window(), QStringLiteral("Export Configuration"));
             click(window(), QStringLiteral("Restore previous saved configuration"));
         },
         [&] { return editor->draft().isDirty(); }},
        {"Delete entry", "Cancel",
         [&] {
             click(window(), QStringLiteral("Weather"));
             select(QStringLiteral("Weather"), 0);
             click(window(), QStringLiteral("Delete"));
         },
         [&] { return rows(QStringLiteral("Weather")).size() > 1 && list(QStringLiteral("Weather"))->currentRow() == 0; }},
        {"Replace NORV.cfg?", "Cancel",
         [&] {
             // Queued before the click because the editor asks for the folder while exporting.
             // That folder already holds a NORV.cfg, which brings up the question.
             chooser->answers.push_back(existing);
             click(window(), QStringLiteral("Export Configuration"));
             click(window(), QStringLiteral("EXPORT NORV.cfg"));
         },
         [&] { return readFile(existing / "NORV.cfg") == "earlier"; }},
        {"Leave unsaved changes?", "Stay",
         [&] {
             newTemplate(QStringLiteral("Rates"));
             window()->close();
         },
         [&] { return window()->isVisible() && named<QPushButton>(window(), QStringLiteral("Undo")) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        c.open();
        ContentDialog* dialog = waitForDialog(QString::fromUtf8(c.title));
        ASSERT_NE(dialog, nullptr);
        // The focus can reach the dialog some time after it is shown. No focus at all counts as
        // not yet there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }, waitMs));
        EXPECT_EQ(QApplication::focusWidget()->accessibleName().toStdString(), c.safe);
        EXPECT_TRUE(named<QPushButton>(dialog, QString::fromUtf8(c.safe))->isDefault());
        const QString before = status();
        // Sent to whichever widget has the focus, without clicking a button, as a person pressing
        // Return at once would do.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        waitForNoDialog();
        // Lets the code that waited for the answer run on, so that a wrongly confirmed action
        // would show in the checks below.
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.kept());
        EXPECT_EQ(status(), before);
        // The next case checks the focus again, which needs the window active after its dialog has
        // closed.
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }
}

TEST_F(EditorTest, ClosingACleanEditorRemovesOnlyItsScratchFolder) {
    // The name shares the "editor-" prefix but not the braces and GUID, so scratchFolder() passes
    // over it. A cleanup that went by the prefix alone would delete it.
    const fs::path other = configuration() / "editor-00000000000000ff";
    fs::create_directories(other);
    const fs::path scratch = scratchFolder();
    window()->close();
    EXPECT_FALSE(window()->isVisible());
    EXPECT_FALSE(fs::exists(scratch));
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(EditorTest, ClosingTheWindowEndsTheProgramWhateverElseIsShown) {
    // A window of no owner (a message box, a stray tool window) would keep
    // the event loop running after the last primary window has closed. The
    // program's own loop runs in a child, which ends with its status.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child runs the test program afresh up to this statement, so it
    // has its own fixture and editor window. The close is queued and happens once exec() is
    // running. If the stray window kept the loop alive, the second timer would end it with 99
    // after waitMs, and the check for 0 would fail. _Exit passes the loop's status on without
    // running destructors.
    EXPECT_EXIT(
        {
            QWidget stray;
            stray.show();
            QTimer::singleShot(0, window(), [this] { window()->close(); });
            QTimer::singleShot(waitMs, [] { QCoreApplication::exit(99); });
            std::_Exit(QCoreApplication::exec());
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
