/*
 * Drives the FILE screen in two ways. FileScreenTest runs the application and reaches the screen
 * from HOME by clicks, while OwnFileScreenTest builds the file, home and tablet rooms over one
 * shared context, so that a test can keep the program busy or a dialog open while it presses a
 * button. Outcomes are read from the window, from the rows in the database and from the media
 * folder on disk. A clear goes on after the click: the test has to answer the question and let the
 * program settle before it reads the result.
 */
#include "App/ui/HomeRoom.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/ImagesScreen.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/TabletMode.h"
#include "App/ui/TabletScreen.h"
#include "App/ui/TimesheetScreen.h"
#include "ButtonImage.h"
#include "Configuration/Folders.h"
#include "FileFixture.h"
#include "Occupying.h"
#include "OutsideSteps.h"
#include "OwnFileRoom.h"
#include "UI/ui/Widgets.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using norv::test::contentPanel;
using norv::test::Engaged;
using norv::test::FileTest;
using norv::test::findButton;
using norv::test::mainWindow;
using norv::test::openDialog;
using norv::test::showing;
using norv::test::statusText;
using norv::test::waitForDialog;
using norv::test::settle;
using norv::test::waitUntil;
using norv::test::writeFile;

// The name of the shipped handheld icon the button shows, "?" for none.
std::string shownIcon(pole::ui::GraphicButton& button) {
    const fs::path handheld = pole::assetsDirectory() / "icons" / "handheld";
    // The FILE screen's own folder is searched first, so its name wins when the same picture lies
    // in both.
    for (const fs::path& folder : {handheld / "filescreen" / "optimized", handheld / "optimized"}) {
        std::vector<fs::path> files{fs::directory_iterator(folder), fs::directory_iterator()};
        // A directory is listed in no fixed order; sorting makes the answer the same on each run
        // when two files hold the same picture.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            if (norv::test::showsImage(button, file)) return file.filename().string();
        }
    }
    return "?";
}

// The handheld and the tablet layout ask the same question, so the tests of both wait for this
// title.
const QString clearTitle = QStringLiteral("Clear all inspection records?");
const QString cleared = QStringLiteral("All inspection records, drawings, and photographs cleared.");

// The FILE screen of the running application, with a reader for its button grid and a starting
// state for the clear tests.
class FileScreenTest : public FileTest {
protected:
    // Each row of the screen as "name|caption|image" cells, "-" for an empty one.
    std::vector<std::vector<std::string>> rows() const {
        // Walks the panel's layout from top to bottom and takes the widgets that have a grid as
        // rows. Other widgets are passed over, so rows()[2] is the third row of buttons and not
        // the third widget.
        std::vector<std::vector<std::string>> shown;
        QLayout* content = contentPanel()->layout();
        for (int r = 0; r < content->count(); ++r) {
            auto* grid = qobject_cast<QGridLayout*>(content->itemAt(r)->widget()->layout());
            if (!grid) continue;
            std::vector<std::string> cells;
            for (int c = 0; c < grid->columnCount(); ++c) {
                // An empty cell has no layout item. A cell whose widget holds no button is treated
                // the same way, so a bare spacer also reads "-".
                QLayoutItem* item = grid->itemAtPosition(0, c);
                auto* button = item ? item->widget()->findChild<pole::ui::GraphicButton*>() : nullptr;
                if (!button) {
                    cells.emplace_back("-");
                    continue;
                }
                // The first label is the caption. An unusable SYNC has a second label with its
                // reason, which is left out here and checked in InactiveSyncSaysWhatItWaitsFor.
                auto* caption = item->widget()->findChild<QLabel*>();
                cells.push_back(button->accessibleName().toStdString() + "|" +
                                (caption ? caption->text().toStdString() : "") + "|" + shownIcon(*button));
            }
            shown.push_back(cells);
        }
        return shown;
    }
    // Records with media files, the draft "M-2" current, shown from the FILE screen.
    void withRecordsAndMedia() {
        // M-2 is opened last, which makes it the current record. The photo is written straight to
        // disk with no row in the database, so a clear has to remove the folder as a whole for it
        // to go.
        saved("M-1", true);
        edit(saved("M-2", false));
        fs::create_directories(pole::dataDirectory() / "media" / "photos");
        writeFile(pole::dataDirectory() / "media" / "photos" / "a.jpg", "jpeg");
        showFiles();
    }
};

TEST_F(FileScreenTest, HomeFileButtonOpensTheScreenWithItsButtonsInFourRows) {
    showHome();
    click("File");
    settle();
    EXPECT_TRUE(showing<pole::FileScreen>());
    EXPECT_EQ(mainWindow()->windowTitle(), "DWKS NORV - FILE");
    // No login is stored in this test, so SYNC shows its inactive picture; the buttons are checked
    // below for being disabled to match.
    const std::vector<std::vector<std::string>> expected = {
        {"PDF reports|EXPORT PDF|pdf.png", "Export GeoPackage|EXPORT GPKG|geopackage.png",
         "Export Excel|EXPORT EXCEL|excel.png"},
        {"Export Access|EXPORT ACCESS|access.png", "Time Sheet|TIME SHEET|time.png", "-"},
        {"Backup|BACKUP|backup.png", "Restore|RESTORE|restore.png", "Sync data|SYNC|sync inactive.png"},
        {"Back to Home|BACK|back_001.png", "-", "Clear all records|CLEAR ALL|clear.png"},
    };
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(contentPanel()->layout()->itemAt(0)->widget()->layout()->contentsMargins(),
              QMargins(0, 10, 0, 0));

    for (auto* button : contentPanel()->findChildren<pole::ui::GraphicButton*>()) {
        const std::string name = button->accessibleName().toStdString();
        EXPECT_TRUE(norv::test::showsAnImage(*button)) << name << " shows its picture, not its caption";
        EXPECT_GE(button->height(), 48) << name;
        EXPECT_LE(button->geometry().right(), contentPanel()->width()) << name << " fits the width";
        EXPECT_EQ(button->isEnabled(), name != "Sync data") << name << ": sync has no stored login";
    }
    // A picture of the screen for a person to look at, when asked for.
    norv::test::screenshot(QStringLiteral("file-screen"));
}

TEST_F(FileScreenTest, SyncDisabledLeavesNoButtonAndNoPlaceholder) {
    // Put in force before the screen opens. Unlike a SYNC that merely cannot be used yet, which
    // stays as a disabled button, a disabled one leaves its cell empty.
    activate({{"sync-disabled.txt", "1\n"}});
    showFiles();
    EXPECT_EQ(named("Sync data"), nullptr);
    EXPECT_EQ(rows()[2], (std::vector<std::string>{"Backup|BACKUP|backup.png", "Restore|RESTORE|restore.png", "-"}));
}

// An unusable SYNC says under its caption, and to assistive technology,
// what it waits for: a sync server, then a login.
TEST_F(FileScreenTest, InactiveSyncSaysWhatItWaitsFor) {
    const struct {
        bool syncIni;
        QString reason;
    } cases[] = {
        {false, "Sync is not set up on this device."},
        {true, "Sign in with AUTHENTICATION first."},
    };
    // The order matters: the configuration activated in the second pass stays in force, so the
    // pass without a sync server has to come first.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.reason.toStdString());
        if (row.syncIni) {
            // The server named is this machine itself. Nothing has to answer there, because the
            // button stays disabled until there is a login.
            activate({{"sync.ini", "Endpoint=https://127.0.0.1:9/norv/sync\r\nApiKey=" + std::string(64, 'a') + "\r\n"}});
        }
        // Opened anew in each pass, so that the button is built from the configuration now in
        // force.
        showFiles();
        auto* button = named<pole::ui::GraphicButton>("Sync data");
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->accessibleDescription(), row.reason);
        QStringList texts;
        // The labels are compared as a list, which also fixes their order: the caption first and
        // the reason after it.
        for (QLabel* line : button->parentWidget()->findChildren<QLabel*>()) texts << line->text();
        EXPECT_EQ(texts, (QStringList{"SYNC", row.reason}));
    }
}

TEST_F(FileScreenTest, TimeSheetOpensTheTimesheetAndBothBackButtonsGoHome) {
    edit(saved("M-1", false));
    showFiles();
    EXPECT_FALSE(statusShown()) << "the FILE screen has no status line of its own";
    // Busy or with a dialog open, TIME SHEET opens nothing: see
    // OwnFileScreenTest.TimeSheetOpensNothingWhileBusyOrWhileADialogIsOpen.
    showFiles();
    click("Time Sheet");
    settle();
    EXPECT_TRUE(showing<pole::TimesheetScreen>());
    EXPECT_EQ(mainWindow()->windowTitle(), "DWKS NORV - TIMESHEET");
    EXPECT_TRUE(shown(named<QWidget>("Week Ending")));
    EXPECT_TRUE(shown(named("Sunday hours"))) << "the handheld page";
    EXPECT_EQ(named("CLEAR ALL"), nullptr);
    EXPECT_FALSE(statusShown());
    click("RETURN");
    // Waits for HOME itself, because the click on RETURN may come back before the timesheet has
    // been left.
    EXPECT_TRUE(waitUntil([] { return showing<pole::HomeScreen>(); }));

    showFiles();
    click("Back to Home");
    settle();
    EXPECT_TRUE(showing<pole::HomeScreen>());
}

// A timesheet that fails to load must not leave the person on a half-built page: the error is
// shown and HOME comes back.
TEST_F(FileScreenTest, TimesheetThatCannotLoadIsReportedAndHomeShown) {
    showFiles();
    // The week's table is gone from under the open database.
    query("DROP TABLE timesheet_weeks;");
    click("Time Sheet");
    const auto [title, text] = message();
    EXPECT_EQ(title, "Timesheet unavailable");
    // The wording of the cause is left open here; the second try below has to give the same title
    // and text.
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(showing<pole::HomeScreen>());
    // Not left busy: a second try is not blocked and fails the same way.
    showFiles();
    click("Time Sheet");
    EXPECT_EQ(message(), std::pair(title, text));
    EXPECT_TRUE(showing<pole::HomeScreen>());
}

// Goes through the question twice, refusing and then confirming. The refusal must leave both the
// rows and the media folder, and the confirmation must remove both and replace the screen.
TEST_F(FileScreenTest, HandheldClearAsksWithImagesAndComesBackToAFreshFileScreen) {
    withRecordsAndMedia();
    const std::string before = count();
    ASSERT_EQ(before, "2\n");

    click("Clear all records");
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), clearTitle);
    EXPECT_EQ(findButton(dialog, "Clear"), nullptr) << "handheld confirms with images";
    // The pointer turns null when the dialog is deleted, so the test can wait for its end without
    // touching freed memory.
    const QPointer<pole::ui::ContentDialog> asked = dialog;
    QTest::mouseClick(findButton(dialog, "Dismiss without continuing"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return asked.isNull(); })) << "the question is done with";
    EXPECT_EQ(count(), before);
    EXPECT_TRUE(fs::exists(pole::dataDirectory() / "media"));

    // Watches a button of the present screen: once it is null, the screen after the clear is a new
    // one and not the old one left standing.
    const QPointer<QAbstractButton> first = named("Clear all records");
    ASSERT_NE(first, nullptr);
    click("Clear all records");
    // Waits for the question so that the picture shows it; answer() then finds the same dialog
    // still open.
    ASSERT_NE(waitForDialog(), nullptr);
    settle();
    norv::test::screenshot(QStringLiteral("file-clear-confirm"));
    answer(clearTitle, "Confirm clearing all inspection records");
    settle();
    EXPECT_EQ(count(), "0\n");
    EXPECT_FALSE(fs::exists(pole::dataDirectory() / "media"));
    EXPECT_TRUE(showing<pole::FileScreen>());
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); })) << "built afresh";
    EXPECT_NE(named("Clear all records"), nullptr);
    EXPECT_EQ(statusText(), cleared);
    EXPECT_TRUE(statusShown());
    EXPECT_EQ(openDialog(), nullptr) << "no message after a full clear";
    // Reading the map number opens the header, which saves the new record. The count of 0
    // therefore has to be checked before this, and is 1 after it.
    EXPECT_EQ(currentMapNumber(), "");
    EXPECT_EQ(count(), "1\n") << "the current record is a new one, saved first when its header opened";
}

TEST_F(FileScreenTest, TabletClearFromTheRibbonUsesTheClearButtonAndEndsOnTheWorkspace) {
    edit(saved("M-1", true));
    // The record was opened through the handheld layout; from here the mode is Tablet, and HOME is
    // shown again so that its ribbon is there to choose from.
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.mode = "Tablet"; });
    showHome();
    ASSERT_TRUE(norv::test::chooseOnRibbon("clear"));
    answer(clearTitle, "Cancel");
    EXPECT_EQ(count(), "1\n");
    // Return as the question opens answers its default, Cancel.
    ASSERT_TRUE(norv::test::chooseOnRibbon("clear"));
    EXPECT_EQ(norv::test::returnAsItOpens(norv::test::waitForDialog()), "Cancel");
    ASSERT_TRUE(norv::test::dialogsClosed());
    EXPECT_EQ(count(), "1\n");

    ASSERT_TRUE(norv::test::chooseOnRibbon("clear"));
    answer(clearTitle, "Clear");
    settle();
    EXPECT_EQ(count(), "0\n");
    EXPECT_TRUE(showing<pole::TabletScreen>());
    // The record made current: OwnFileScreenTest.TabletClearMakesANewRecordCurrent.
}

// If the clear followed the link, it would delete files that do not belong to the program. The
// refusal has to come before the first deletion, so the rows, the linked folder and the current
// record are all checked afterwards.
TEST_F(FileScreenTest, ARedirectedMediaFolderIsRefusedAndNothingIsDeleted) {
    saved("M-1", true);
    edit(saved("M-2", false));
    norv::test::TempDir elsewhere;
    writeFile(elsewhere / "keep.jpg", "kept");
    fs::create_directories(pole::dataDirectory());
    // The media folder is now a link to a folder outside the data folder, which holds one file to
    // be kept.
    fs::create_directory_symlink(elsewhere.path(), pole::dataDirectory() / "media");
    showFiles();

    click("Clear all records");
    answer(clearTitle, "Confirm clearing all inspection records");
    const auto [title, text] = message();
    const QString refusal = "Clear refused: media directory is redirected outside its managed location.";
    EXPECT_EQ(title, "Clear failed");
    EXPECT_EQ(text, refusal);
    EXPECT_EQ(statusText(), "Clear failed: " + refusal);
    EXPECT_EQ(count(), "2\n");
    EXPECT_TRUE(fs::exists(elsewhere / "keep.jpg"));
    // The removal was not even attempted, so the file was not spared by a removal that failed.
    EXPECT_TRUE(folderRemoval->calls.empty());
    EXPECT_EQ(currentMapNumber(), "M-2");
    // Opening the header adds a row for a record never saved. The count staying at 2 shows that
    // M-2 is still current with its own row.
    EXPECT_EQ(count(), "2\n") << "the current record is still the saved one";
}

// The rows go even when the media folder cannot be removed. The person is told to retry, and a
// second clear has to work with no records left, just to remove the folder.
TEST_F(FileScreenTest, AFailedMediaRemovalIsReportedAndASecondClearFinishes) {
    withRecordsAndMedia();
    // The next removal fails and the one after it succeeds, which gives the two calls counted at
    // the end.
    folderRemoval->failures = 1;
    click("Clear all records");
    answer(clearTitle, "Confirm clearing all inspection records");
    const auto [title, text] = message();
    EXPECT_EQ(title, "Media cleanup incomplete");
    EXPECT_TRUE(text.contains("Device or resource busy")) << text.toStdString();
    // The status line repeats the cause from the dialog, so it can still be read after the message
    // is dismissed.
    EXPECT_EQ(statusText(),
              "Inspection records cleared. Media cleanup incomplete; retry Clear. " + text);
    EXPECT_EQ(count(), "0\n");
    EXPECT_TRUE(fs::exists(pole::dataDirectory() / "media" / "photos" / "a.jpg"));

    click("Clear all records");
    answer(clearTitle, "Confirm clearing all inspection records");
    settle();
    EXPECT_EQ(statusText(), cleared);
    EXPECT_FALSE(fs::exists(pole::dataDirectory() / "media"));
    EXPECT_EQ(folderRemoval->calls.size(), 2u);
}

// The file room alone over a window of the test's own, for what no person
// can press: FILE's buttons while another operation is busy or a dialog is
// open. The records are those of the data folder.
class OwnFileScreenTest : public norv::test::ScreenTest {
protected:
    // The file room and the tablet room (with the home room it needs) over
    // one context in `mode`; TIME SHEET and the tablet workspace are the
    // tablet room's.
    norv::test::OwnFileRoom& rooms(pole::Mode mode) {
        // The two callbacks look up the tablet room when they are called, not when they are made.
        // It is built further down, so nothing may show a timesheet or the workspace before this
        // method returns.
        files.emplace(
            fakes,
            [this](pole::FileCalls& calls) {
                calls.showTimesheet = [this] { tablet->showTimesheet(); };
                calls.showTablet = [this] { tablet->showTablet(); };
            },
            mode);
        home = std::make_unique<pole::HomeRoom>(
            files->context().partsFor<pole::HomeRoom::Parts>(),
            norv::test::idleHomeCalls());
        pole::ScreenContext& context = files->context();
        // The tablet room's own calls do nothing here. Those returning Detached need the
        // co_return, which makes them coroutines that end at once.
        tablet = std::make_unique<pole::TabletMode>(
            context.partsFor<pole::TabletMode::Parts>(),
            *home,
            pole::TabletCalls{.applySettings = [](pole::DeviceSettings) {},
                              .fileOperation = [](pole::FileOperation) -> pole::Detached { co_return; },
                              .exportPdfReport = []() -> pole::Detached { co_return; },
                              .clearRecords = []() -> pole::Detached { co_return; },
                              .tabletSettings = []() -> pole::Detached { co_return; },
                              .syncData = []() -> pole::Detached { co_return; }});
        return *files;
    }
    // Takes the screens down while the rooms and the context behind them still exist; the members
    // are destroyed after this body. A test that never called rooms() has neither, hence the
    // checks.
    ~OwnFileScreenTest() override {
        if (files) files->context().screens().leave();
        if (tablet) tablet->releaseWorkspace();
    }

    // Declared first and so destroyed last, because the file room is built on these fakes.
    norv::test::AppFakes fakes;
    // Let go in the reverse order: the tablet room first.
    std::optional<norv::test::OwnFileRoom> files;
    // Built from the context inside the file room and used by the tablet room, so it stands
    // between the two.
    std::unique_ptr<pole::HomeRoom> home;
    std::unique_ptr<pole::TabletMode> tablet;
};

// In the tablet layout the FILE screen is the tablet workspace.
TEST_F(OwnFileScreenTest, TabletModeShowsTheWorkspaceInstead) {
    norv::test::OwnFileRoom& own = rooms(pole::Mode::Tablet);
    // The request is the ordinary one for FILE; the workspace appears through the showTablet call
    // that rooms() connects to the tablet room.
    own.room().showFiles();
    settle();
    EXPECT_TRUE(showing<pole::TabletScreen>());
    EXPECT_EQ(norv::test::shownButton(QStringLiteral("Clear all records")), nullptr) << "no FILE screen";
    EXPECT_FALSE(showing<pole::FileScreen>());
}

TEST_F(OwnFileScreenTest, TimeSheetOpensNothingWhileBusyOrWhileADialogIsOpen) {
    norv::test::OwnFileRoom& own = rooms(pole::Mode::Handheld);
    for (Engaged what : {Engaged::Busy, Engaged::Dialog}) {
        SCOPED_TRACE(what == Engaged::Busy ? "busy" : "dialog open");
        ASSERT_TRUE(own.showFiles());
        const QString shownBefore = mainWindow()->windowTitle();
        // Holds the program busy, or a dialog open, until the end of this pass. Its release lets
        // the next pass open FILE again and the last press go through.
        const norv::test::OwnEngagement engaged(own.context(), what);
        // A true answer means the button was found and pressed, so an unchanged title shows that
        // the press was ignored and not that it missed.
        ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Time Sheet")));
        EXPECT_EQ(mainWindow()->windowTitle(), shownBefore);
        EXPECT_TRUE(showing<pole::FileScreen>());
    }
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Time Sheet")));
    EXPECT_TRUE(showing<pole::TimesheetScreen>()) << "once nothing holds it, it opens";
}

// The ribbon's CLEAR ALL in the tablet layout: afterwards a new record is
// the current one, and home is shown.
TEST_F(OwnFileScreenTest, TabletClearMakesANewRecordCurrent) {
    const pole::Inspection edited = norv::test::storedRecord("M-1", true);
    norv::test::OwnFileRoom& own = rooms(pole::Mode::Tablet);
    own.context().record().replace(edited);
    // Called directly, since this window has no ribbon. It goes on until the question is open,
    // which is why the dialog is waited for next.
    own.room().clearRecords();
    pole::ui::ContentDialog* asked = waitForDialog();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(norv::test::titleOf(asked), clearTitle);
    ASSERT_TRUE(norv::test::pressDialogButton(QStringLiteral("Clear")));
    EXPECT_TRUE(norv::test::dialogsClosed());
    EXPECT_EQ(norv::test::storedCount(), "0\n");
    // The tablet layout ends a clear by asking for home once, where the handheld layout builds the
    // FILE screen afresh.
    EXPECT_EQ(own.homesShown(), 1);
    EXPECT_EQ(own.context().record().record().id, 0) << "a new record, not yet saved";
    EXPECT_EQ(own.context().record().record().header.map_number, "");
}

TEST_F(OwnFileScreenTest, ClearIsRefusedWhileBusyOrWhileADialogIsOpen) {
    norv::test::storedRecord("M-1", true);
    const pole::Inspection draft = norv::test::storedRecord("M-2", false);
    fs::create_directories(pole::dataDirectory() / "media" / "photos");
    writeFile(pole::dataDirectory() / "media" / "photos" / "a.jpg", "jpeg");
    // This local name hides the member of the same name, but both stand for the same file room.
    norv::test::OwnFileRoom& files = rooms(pole::Mode::Handheld);
    files.context().record().replace(draft);
    ASSERT_TRUE(files.showFiles());
    {
        // The hold lasts to the end of the block. While it does, the press gives a message to wait
        // in place of the question, so there is nothing to confirm.
        const pole::BusyHold busy = norv::test::busyOf(files.context()).hold();
        ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Clear all records")));
        const auto [title, text] = norv::test::dismissedMessage();
        EXPECT_EQ(title, "Clear");
        EXPECT_EQ(text, "Wait for GPS or camera operation to finish before clearing records.");
    }
    EXPECT_EQ(norv::test::storedCount(), "2\n");

    // The presenter refuses a second dialog: not confirmed.
    {
        const norv::test::HeldDialog held(files.context());
        ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Clear all records")));
        settle();
        // Compares the dialogs themselves: the one open is still the held one, so the question
        // neither replaced it nor opened over it.
        EXPECT_EQ(openDialog(), held.dialog()) << "no question beside the held dialog";
    }
    // With the held dialog gone, no question may appear late; one that had merely been queued
    // would show up here.
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(norv::test::storedCount(), "2\n");
    EXPECT_TRUE(fs::exists(pole::dataDirectory() / "media" / "photos" / "a.jpg"));
    // The id and the map number are read from the context, because opening the header could itself
    // save a record and hide a change.
    EXPECT_EQ(files.context().record().record().id, draft.id) << "the current record is still the saved one";
    EXPECT_EQ(files.context().record().record().header.map_number, "M-2");
}

}  // namespace
