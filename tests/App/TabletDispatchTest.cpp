#include "App/FileOperations.h"
#include "App/TabletCommands.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/PoleScreen.h"
#include "App/ui/FileScreen.h"
#include "App/ui/SettingsPage.h"
#include "App/ui/Ribbon.h"
#include "App/ui/TabletScreen.h"
#include "App/ui/TabletWorkspace.h"
#include "App/ui/TimesheetScreen.h"
#include "Configuration/Folders.h"
#include "Tablet/ui/FormCanvas.h"
#include "HomeFixture.h"
#include "OutsideSteps.h"
#include "TabletPage.h"
#include "Sync/SyncMessage.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using norv::test::dialogShown;
using norv::test::HomeTest;
using norv::test::mainWindow;
using norv::test::openDialog;
using norv::test::showing;

// The application busy exchanging a login with the sync server named in
// "sync.ini", which answers (accepting it) once this ends. The login is
// asked for on the handheld settings page, opened from HOME; the crew goes
// back to HOME while the exchange runs.
class LoginExchange {
public:
    explicit LoginExchange(norv::test::FakeHttpsTransport& transport) : transport_(transport) {
        fs::create_directories(pole::dataDirectory());
        norv::test::writeFile(pole::dataDirectory() / "sync.ini",
                              "Endpoint=https://sync.example/norv\r\nApiKey=" + std::string(64, '7') + "\r\n");
        norv::test::FakeHttpsTransport::Reply accepted;
        accepted.body = pole::sync::formatSyncMessage({{"token", std::string(64, 'a')}, {"realName", "Dana Whitfield"}});
        transport.replies = {accepted};
        transport.onRequest = [this](const norv::test::FakeHttpsTransport::Request&) {
            asked_ = true;
            while (!answering_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        EXPECT_TRUE(norv::test::goHome() && norv::test::pressShown(QStringLiteral("Settings")) &&
                    showing<pole::ui::SettingsPage>())
            << "the settings page opens from HOME";
        EXPECT_TRUE(norv::test::pressShown(QStringLiteral("Authentication"))) << "the page offers the login";
        pole::ui::ContentDialog* dialog = norv::test::waitForDialog();
        EXPECT_TRUE(dialog && norv::test::titleOf(dialog) == "AUTHENTICATION") << "the login opens";
        if (!dialog) return;
        for (QLineEdit* box : dialog->findChildren<QLineEdit*>())
            box->setText(box->accessibleName() == "PIN" ? "4821" : "CREWONE");
        QAbstractButton* accept = norv::test::findButton(dialog, "ACCEPT");  // the tablet layout's
        if (!accept) accept = norv::test::findButton(dialog, "Accept authentication");
        EXPECT_NE(accept, nullptr);
        if (accept) accept->click();
        EXPECT_TRUE(norv::test::waitUntil([this] { return asked_.load(); })) << "the login is sent";
        EXPECT_TRUE(norv::test::goHome()) << "back to HOME";
    }
    // The server answers; the login ends.
    ~LoginExchange() {
        answering_ = true;
        EXPECT_TRUE(norv::test::waitUntil([] { return norv::test::settingsInForce().inspector == "Dana Whitfield"; }));
        transport_.onRequest = nullptr;
    }
    LoginExchange(const LoginExchange&) = delete;
    LoginExchange& operator=(const LoginExchange&) = delete;

private:
    norv::test::FakeHttpsTransport& transport_;
    std::atomic<bool> asked_{false};
    std::atomic<bool> answering_{false};
};

// The delete prompt of the record card on HOME held open until this ends,
// when it is closed and the record kept.
class DeleteAsked {
public:
    DeleteAsked() {
        EXPECT_TRUE(showing<pole::HomeScreen>()) << "the prompt opens from HOME";
        EXPECT_TRUE(norv::test::pressShown(QStringLiteral("Delete record"))) << "the card offers its delete";
        EXPECT_TRUE(norv::test::waitUntil([] { return dialogShown(); })) << "the prompt opens";
    }
    ~DeleteAsked() {
        if (pole::ui::ContentDialog* dialog = openDialog()) dialog->reject();
        EXPECT_TRUE(norv::test::dialogsClosed());
    }
    DeleteAsked(const DeleteAsked&) = delete;
    DeleteAsked& operator=(const DeleteAsked&) = delete;
};

class TabletDispatchTest : public HomeTest {
protected:
    static QAction* item(const std::string& word) { return norv::test::ribbonItem(word); }
    static QString status() { return norv::test::statusText(); }
    // The ribbon's item of `word` sends its word, enabled or not, shown or
    // not, as the item's trigger does.
    static void send(const std::string& word) {
        QAction* action = item(word);
        ASSERT_NE(action, nullptr) << word;
        emit action->triggered(false);
    }
    void useTabletLayout() {
        norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.mode = "Tablet"; });
        resizeWindow(QSize(1280, 800));
    }
    // The tablet layout at tablet size, on its screen.
    void openTablet() {
        useTabletLayout();
        settle();
        EXPECT_TRUE(showing<pole::TabletScreen>()) << "the start-up shows the tablet screen";
    }
    // Taps the form cell or control with this accessible name once it shows.
    bool tap(const QString& name) {
        QAbstractButton* found = nullptr;
        norv::test::waitUntil([&] {
            found = named(name);
            return found && found->isVisible();
        });
        if (!found) return false;
        found->click();
        return true;
    }
    // The title of the dialog open now; empty when none is.
    static std::string openTitle() {
        pole::ui::ContentDialog* dialog = openDialog();
        return dialog && dialog->isVisible() ? norv::test::titleOf(dialog).toStdString() : std::string();
    }
    static bool waitTitled(const std::string& title) {
        return norv::test::waitUntil([&] { return openTitle() == title; });
    }
    // Answers the open dialog and waits until it has gone and the
    // application has taken the answer.
    static bool answer(const QString& button) {
        return norv::test::pressDialogButton(button) && norv::test::dialogsClosed();
    }
    // Whether the application begins an action now: the data controls
    // dialog of the settings page (opened from HOME), refused while it is
    // busy or shows a dialog, opens; it is dismissed and HOME shown again.
    static bool takesActions() {
        if (!norv::test::goHome() || !norv::test::pressShown(QStringLiteral("Settings")) ||
            !norv::test::pressShown(QStringLiteral("Data Controls")))
            return false;
        pole::ui::ContentDialog* dialog = openDialog();
        const bool opened = dialog && norv::test::titleOf(dialog) == "Data Controls" &&
                            answer("Dismiss Data Controls");
        return norv::test::goHome() && opened;
    }
    // The line of the timesheet that names the job and customer of the
    // current record; empty when the timesheet is not shown.
    static QString timesheetHeader() {
        if (!showing<pole::TimesheetScreen>()) return {};
        for (QLabel* label : norv::test::contentPanel()->findChildren<QLabel*>()) {
            if (label->text().startsWith("Job Number: ")) return label->text();
        }
        return {};
    }
    static std::string customerShown() {
        return timesheetHeader().section("Customer: ", 1).section(QRegularExpression("\\s"), 0, 0).toStdString();
    }
    // A record saved as `saved` does, for a customer of its own.
    pole::Inspection savedFor(const std::string& mapNumber, bool complete, const std::string& customer) {
        pole::Inspection record = saved(mapNumber, complete);
        record.header.customer = customer;
        pole::Database own(file, "Pat Lee", "Eastern Standard Time", true);
        if (complete)
            own.completeInspection(record);
        else
            own.saveInspection(record);
        return own.loadInspection(record.id);
    }
    // Makes record `id` current as a person does: EDIT on its card on HOME.
    static void makeCurrent(std::int64_t id) {
        // HOME built afresh reads the records saved meanwhile.
        EXPECT_TRUE(norv::test::freshHome() && norv::test::openForEditing(id)) << "record " << id << " is open";
    }
    static QString poleCell(const pole::Inspection& record) {
        return QString::fromStdString("pole " + record.pole_number + " record " + std::to_string(record.id));
    }
    // Opens the images dialog of the record open on the page; its title.
    std::string openImages() {
        QAbstractButton* images = named("images");
        EXPECT_NE(images, nullptr) << "the page offers its images";
        if (!images) return {};
        images->click();
        EXPECT_TRUE(norv::test::waitUntil([] { return dialogShown(); })) << "the images dialog opens";
        const std::string title = openTitle();
        EXPECT_NE(title, "") << "the images dialog is titled";
        return title;
    }
    std::string settingsFile() const { return norv::test::readFile(pole::settingsPath()); }
};

TEST_F(TabletDispatchTest, RibbonCarriesTheTableAndEachWordReachesTheDispatcher) {
    QMenuBar* ribbon = norv::test::ribbonBar();
    ASSERT_NE(ribbon, nullptr);
    std::vector<std::string> shown;
    for (QAction* menu : ribbon->actions()) {
        for (QAction* entry : menu->menu()->actions()) {
            shown.push_back(menu->text().toStdString() + "/" + entry->text().toStdString() + "=" +
                            entry->data().toString().toStdString());
        }
    }
    std::vector<std::string> expected;
    for (const pole::RibbonMenu& menu : pole::ribbonMenus()) {
        for (const pole::RibbonItem& entry : menu.items) {
            expected.push_back(std::string(menu.title) + "/" + std::string(entry.caption) + "=" +
                               std::string(entry.word));
        }
    }
    EXPECT_EQ(shown, expected);

    // Without a stored login the sync word does nothing at all.
    showHome();
    norv::test::statusLabel()->clear();
    EXPECT_FALSE(item("sync")->isEnabled()) << "no sync login is stored";
    send("sync");
    EXPECT_EQ(status(), QString());
    EXPECT_FALSE(dialogShown());
    EXPECT_TRUE(takesActions()) << "neither busy nor over a dialog";
    EXPECT_TRUE(fakes.transport->requests.empty());
    EXPECT_TRUE(showing<pole::HomeScreen>());
    // The file operations ask for their file; restore and clear ask first.
    for (const char* word : {"gpkg", "excel", "access", "backup"}) {
        const std::size_t asked = fileChooser->requests.size();
        item(word)->trigger();
        ASSERT_TRUE(norv::test::waitUntil([&] { return fileChooser->requests.size() > asked && !dialogShown(); }))
            << word;
        EXPECT_EQ(fileChooser->requests.back().title.toStdString(),
                  pole::transferKind(*pole::fileOperationFor(word)).title)
            << word;
        EXPECT_TRUE(norv::test::waitUntil([&] { return takesActions(); }))
            << word << ": the fake dialog was cancelled, nothing is left running";
    }
    for (const auto& [word, title] : {std::pair{"restore", "Restore backup?"},
                                      std::pair{"clear", "Clear all inspection records?"}}) {
        item(word)->trigger();
        auto* dialog = norv::test::waitForDialog();
        ASSERT_NE(dialog, nullptr) << word;
        EXPECT_EQ(norv::test::titleOf(dialog), title) << word;
        QTest::keyClick(dialog, Qt::Key_Escape);
        ASSERT_TRUE(norv::test::dialogsClosed());
    }

    // "pdf" starts the report export, which first asks for the layout.
    item("pdf")->trigger();
    auto* layout = norv::test::waitForDialog();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(norv::test::titleOf(layout), "Export PDF Records");
    QTest::keyClick(layout, Qt::Key_Escape);
    ASSERT_TRUE(norv::test::waitUntil([&] { return !dialogShown() && takesActions(); }));

    item("records")->trigger();
    EXPECT_TRUE(showing<pole::TabletScreen>());
    item("exit")->trigger();
    EXPECT_FALSE(mainWindow()->isVisible()) << "exit closes the main window";
}

TEST_F(TabletDispatchTest, GateDropsEveryWordWhileBusyOrADialogIsOpen) {
    makeCurrent(saved("M-1", true).id);
    showHome();
    const auto everyWordDropped = [&](const char* what) {
        norv::test::statusLabel()->setText("before");
        for (const char* word : {"records", "pdf", "exit"}) send(word);
        // HOME's mode button sends "cycle-mode".
        QAbstractButton* mode = named("Handheld mode - switch mode");
        ASSERT_NE(mode, nullptr) << what;
        mode->click();
        settle();
        EXPECT_TRUE(showing<pole::HomeScreen>()) << what;
        EXPECT_EQ(status(), "before") << what;
        EXPECT_TRUE(mainWindow()->isVisible()) << what;
        EXPECT_EQ(norv::test::settingsInForce().mode, "Handheld") << what;
        EXPECT_FALSE(shown(norv::test::ribbonBar())) << what << ": the handheld layout stays";
    };
    {
        const LoginExchange busy(*fakes.transport);
        everyWordDropped("busy");
    }
    {
        const DeleteAsked held;
        everyWordDropped("a dialog");
        EXPECT_EQ(openTitle(), "Delete record?") << "nothing else opens";
    }
}

TEST_F(TabletDispatchTest, OnTheTabletScreenEveryWordGoesToTheLeaveRequestFirst) {
    const pole::Inspection record = savedFor("M-7", true, "C-7");
    const pole::Inspection other = savedFor("M-7", true, "C-8");
    openTablet();
    EXPECT_TRUE(showing<pole::TabletScreen>());
    EXPECT_NE(norv::test::contentPanel()->findChild<pole::ui::FormCanvas*>(), nullptr) << "the page is drawn";
    EXPECT_FALSE(statusShown()) << "the tablet screen has no status line";
    // With a record open, the page's leave request asks before a word goes on.
    ASSERT_TRUE(tap(poleCell(record)));
    ASSERT_TRUE(waitTitled("Edit Record?"));
    ASSERT_TRUE(answer("YES"));
    ASSERT_TRUE(norv::test::waitUntil([] { return norv::test::editingRecord(); }));

    std::vector<std::string> asked;
    std::vector<std::string> sent;
    for (const pole::RibbonMenu& menu : pole::ribbonMenus()) {
        for (const pole::RibbonItem& entry : menu.items) {
            // Items the ribbon disables (sync without a login, records here)
            // are sent straight to the gate.
            QAction* action = item(std::string(entry.word));
            if (action->isEnabled()) action->trigger();
            else send(std::string(entry.word));
            if (entry.word != "records") sent.emplace_back(entry.word);  // already shown: dropped
            if (openTitle() == "Finish editing this record?") {
                asked.emplace_back(entry.word);
                ASSERT_TRUE(answer("Stay")) << entry.word;
            }
        }
    }
    EXPECT_EQ(asked, sent);
    EXPECT_TRUE(showing<pole::TabletScreen>()) << "the workspace held every word";
    {
        const std::string held = openImages();
        EXPECT_TRUE(norv::test::chooseOnRibbon("pdf"));
        EXPECT_EQ(openTitle(), held) << "over a dialog: the workspace is not asked";
        ASSERT_TRUE(answer("DISMISS"));
    }
    EXPECT_TRUE(mainWindow()->isVisible());

    // Let through, a word runs on the workspace's record.
    item("timesheet")->trigger();
    ASSERT_TRUE(waitTitled("Finish editing this record?"));
    ASSERT_TRUE(norv::test::pressDialogButton("Discard"));
    ASSERT_TRUE(norv::test::waitUntil([&] { return showing<pole::TimesheetScreen>(); }));
    EXPECT_EQ(customerShown(), "C-7") << "the timesheet is on the workspace's record";

    // While a dialog is open a word of the page is dropped and its record
    // not made current.
    ASSERT_TRUE(norv::test::chooseOnRibbon("records"));
    ASSERT_TRUE(showing<pole::TabletScreen>());
    ASSERT_TRUE(tap(poleCell(other)));
    ASSERT_TRUE(waitTitled("Edit Record?"));
    ASSERT_TRUE(answer("YES"));
    ASSERT_TRUE(norv::test::waitUntil([] { return norv::test::editingRecord(); }));
    {
        const std::string held = openImages();
        norv::test::statusLabel()->clear();
        // The page's own mode switch leaves the open record first.
        ASSERT_TRUE(tap("Tablet mode - switch mode"));
        settle();
        EXPECT_EQ(openTitle(), held) << "the page asks nothing over the open dialog";
        ASSERT_TRUE(answer("DISMISS"));
    }
    EXPECT_EQ(status(), "");
    EXPECT_EQ(norv::test::settingsInForce().mode, "Tablet") << "the mode did not switch";
    EXPECT_TRUE(norv::test::editingRecord()) << "the page's record stays open";
    EXPECT_TRUE(showing<pole::TabletScreen>());
}

TEST_F(TabletDispatchTest, TimesheetIsDroppedOnTheTimesheetScreen) {
    ASSERT_TRUE(norv::test::goHome() && norv::test::pressShown("File") && showing<pole::FileScreen>());
    ASSERT_TRUE(norv::test::pressShown("Time Sheet"));
    ASSERT_TRUE(showing<pole::TimesheetScreen>());
    const QPointer<QLabel> sheet = norv::test::contentPanel()->findChild<QLabel*>();
    ASSERT_NE(sheet, nullptr);
    norv::test::statusLabel()->setText("before");
    send("timesheet");
    settle();
    EXPECT_EQ(status(), "before");
    EXPECT_TRUE(showing<pole::TimesheetScreen>());
    EXPECT_FALSE(sheet.isNull()) << "the sheet shown is not built again";
    send("records");
    EXPECT_FALSE(showing<pole::TimesheetScreen>()) << "another word passes";
}

TEST_F(TabletDispatchTest, RibbonTimesheetShowsTheTabletSheetAndReturnGoesBack) {
    makeCurrent(saved("M-1", false).id);
    useTabletLayout();
    showHome();
    ASSERT_TRUE(showing<pole::TabletScreen>());
    item("timesheet")->trigger();
    settle();
    EXPECT_TRUE(showing<pole::TimesheetScreen>());
    EXPECT_TRUE(shown(named("CLEAR ALL"))) << "the tablet sheet";
    EXPECT_EQ(named("Sunday hours"), nullptr);
    EXPECT_TRUE(timesheetHeader().startsWith("Job Number: A-1 ")) << "the job of the record in hand";
    EXPECT_FALSE(item("timesheet")->isEnabled()) << "already shown";
    QTest::mouseClick(named("RETURN"), Qt::LeftButton);
    EXPECT_TRUE(norv::test::waitUntil([] { return showing<pole::TabletScreen>(); }));
}

TEST_F(TabletDispatchTest, ModeButtonSwitchesToTheTabletLayoutAndBack) {
    const pole::Inspection record = saved("M-1", true);
    // On a page of the form after the first one.
    const pole::Inspection later = saved("M-2", true);
    makeCurrent(record.id);
    showHome();
    QTest::mouseClick(named("Handheld mode - switch mode"), Qt::LeftButton);
    settle();
    EXPECT_EQ(norv::test::settingsInForce().mode, "Tablet");
    EXPECT_NE(settingsFile().find("<Mode>Tablet</Mode>"), std::string::npos);
    EXPECT_TRUE(showing<pole::TabletScreen>());
    EXPECT_EQ(mainWindow()->windowTitle(), "DWKS NORV - TABLET");
    EXPECT_TRUE(mainWindow()->isMaximized());
    EXPECT_TRUE(shown(norv::test::ribbonBar()));
    ASSERT_TRUE(norv::test::waitUntil([&] { return norv::test::shownRecords().contains(record.id); }));
    // A record saved behind the program's back: a page reads the rows once.
    const pole::Inspection added = saved("M-1", true);

    EXPECT_FALSE(norv::test::shownRecords().contains(added.id)) << "the page is on the rows it read";
    ASSERT_TRUE(tap("Next page"));
    ASSERT_TRUE(norv::test::waitUntil([&] { return norv::test::shownRecords().contains(later.id); }));
    // The workspace is kept while the layout stays the tablet one: back from
    // the timesheet, the page it showed.
    ASSERT_TRUE(norv::test::chooseOnRibbon("timesheet"));
    ASSERT_TRUE(norv::test::waitUntil([] { return showing<pole::TimesheetScreen>(); }));
    ASSERT_TRUE(norv::test::chooseOnRibbon("records"));
    settle();
    EXPECT_TRUE(showing<pole::TabletScreen>());
    EXPECT_TRUE(norv::test::waitUntil([&] { return norv::test::shownRecords().contains(later.id); }))
        << "the page the workspace showed";

    QTest::mouseClick(named("Tablet mode - switch mode"), Qt::LeftButton);
    settle();
    EXPECT_EQ(norv::test::settingsInForce().mode, "Handheld");
    EXPECT_NE(settingsFile().find("<Mode>Handheld</Mode>"), std::string::npos);
    EXPECT_TRUE(showing<pole::HomeScreen>());
    EXPECT_FALSE(mainWindow()->isMaximized());
    EXPECT_FALSE(shown(norv::test::ribbonBar()));
    // Back in the tablet layout, on a page of its own.
    QTest::mouseClick(named("Handheld mode - switch mode"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(showing<pole::TabletScreen>());
    // The handheld home screen released the workspace: a new page shows
    // its first page.
    EXPECT_TRUE(norv::test::waitUntil([&] { return norv::test::shownRecords().contains(record.id); }));
    EXPECT_FALSE(norv::test::shownRecords().contains(later.id)) << "not the page the last one showed";
}

TEST_F(TabletDispatchTest, ModeSwitchMakesTheDraftCurrent) {
    const pole::Inspection done = savedFor("M-1", true, "C-1");
    savedFor("M-2", false, "C-2");
    makeCurrent(done.id);
    showHome();
    QTest::mouseClick(named("Handheld mode - switch mode"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(showing<pole::TabletScreen>());
    // Back to the handheld layout by the page's mode switch, which hands on
    // the page's record (the completed one); the switch makes the draft
    // current again. The handheld timesheet is on FILE.
    ASSERT_TRUE(tap("Tablet mode - switch mode"));
    settle();
    ASSERT_TRUE(showing<pole::HomeScreen>());
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("File")) && norv::test::pressShown(QStringLiteral("Time Sheet")));
    EXPECT_EQ(customerShown(), "C-2") << "the draft is current, not the completed record";
}

TEST_F(TabletDispatchTest, FailedModeSaveChangesNothingAndShowsOneMessage) {
    makeCurrent(saved("M-1", true).id);
    showHome();
    const std::string before = settingsFile();
    {
        // The save fails as on a full disk.
        const norv::test::FileSizeLimit full(16);
        QTest::mouseClick(named("Handheld mode - switch mode"), Qt::LeftButton);
    }
    pole::ui::ContentDialog* message = openDialog();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(norv::test::titleOf(message), "Settings were not saved");
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        open += qobject_cast<pole::ui::ContentDialog*>(widget) && widget->isVisible();
    }
    EXPECT_EQ(open, 1);
    EXPECT_EQ(status(), "Settings were not saved: Cannot write settings.xml.");
    EXPECT_EQ(norv::test::settingsInForce().mode, "Handheld");
    EXPECT_FALSE(shown(norv::test::ribbonBar())) << "the handheld layout stays";
    EXPECT_FALSE(mainWindow()->isMaximized());
    EXPECT_TRUE(showing<pole::HomeScreen>());
    EXPECT_EQ(settingsFile(), before);
    message->reject();
}

}  // namespace
