#include "App/FileOperations.h"
#include "App/TabletCommands.h"
#include "App/ui/Ribbon.h"
#include "App/ui/TabletMode.h"
#include "App/ui/TabletScreen.h"
#include "App/ui/TabletWorkspace.h"
#include "Configuration/Folders.h"
#include "Tablet/ui/FormCanvas.h"
#include "HomeFixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using norv::test::HomeTest;
using norv::test::openDialog;
using pole::ScreenId;

// A tablet page on one record that passes every word on.
class PassingWorkspace : public pole::ui::TabletWorkspace {
public:
    explicit PassingWorkspace(pole::Inspection record) : record_(std::move(record)) {}
    void render() override {}
    pole::Inspection currentOrNewRecord() const override { return record_; }
    std::optional<pole::Inspection> currentRecord() const override { return record_; }
    bool isEditing() const override { return false; }
    void requestLeave(std::string) override {}

private:
    pole::Inspection record_;
};

class TabletDispatchTest : public HomeTest {
protected:
    QAction* item(const std::string& word) const {
        for (QAction* menu : app.context().screens().ribbon()->actions()) {
            for (QAction* entry : menu->menu()->actions()) {
                if (entry->data().toString() == QString::fromStdString(word)) return entry;
            }
        }
        return nullptr;
    }
    QString status() const { return norv::test::statusLine(app.context())->text(); }
    // The tablet layout at tablet size, on its screen.
    void openTablet() {
        norv::test::useLayout(app.context(), pole::Mode::Tablet);
        resizeWindow(QSize(1280, 800));
        app.context().navigator().showTablet();
        settle();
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
    static QString openTitle() {
        pole::ui::ContentDialog* dialog = openDialog();
        return dialog && dialog->isVisible() ? norv::test::titleOf(dialog) : QString();
    }
    static bool waitTitled(const QString& title) {
        return norv::test::waitUntil([&] { return openTitle() == title; });
    }
    // Answers the open dialog and waits until the presenter has let it go.
    bool answer(const QString& button) {
        if (!norv::test::pressDialogButton(button)) return false;
        return norv::test::waitUntil([this] { return openDialog() == nullptr && !app.context().dialogOpen(); });
    }
    static QString poleCell(const pole::Inspection& record) {
        return QString::fromStdString("pole " + record.pole_number + " record " + std::to_string(record.id));
    }
    std::string settingsFile() const { return norv::test::readFile(pole::settingsPath()); }
};

TEST_F(TabletDispatchTest, RibbonCarriesTheTableAndEachWordReachesTheDispatcher) {
    QMenuBar* ribbon = app.context().screens().ribbon();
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
    norv::test::statusLine(app.context())->clear();
    EXPECT_FALSE(item("sync")->isEnabled()) << "no sync login is stored";
    app.context().actions().requestTabletAction("sync");
    EXPECT_EQ(status(), QString());
    EXPECT_FALSE(app.context().busy());
    EXPECT_FALSE(app.context().dialogOpen());
    EXPECT_TRUE(fakes.transport->requests.empty());
    EXPECT_EQ(app.context().screens().current(), ScreenId::Home);
    // The file operations ask for their file; restore and clear ask first.
    for (const char* word : {"gpkg", "excel", "access", "backup"}) {
        const std::size_t asked = fileChooser->requests.size();
        item(word)->trigger();
        ASSERT_TRUE(norv::test::waitUntil([&] {
            return fileChooser->requests.size() > asked && !app.context().dialogOpen();
        })) << word;
        EXPECT_EQ(fileChooser->requests.back().title.toStdString(),
                  pole::transferKind(*pole::fileOperationFor(word)).title)
            << word;
        EXPECT_FALSE(app.context().busy()) << word << ": the fake dialog was cancelled";
    }
    for (const auto& [word, title] : {std::pair{"restore", "Restore backup?"},
                                      std::pair{"clear", "Clear all inspection records?"}}) {
        item(word)->trigger();
        auto* dialog = norv::test::waitForDialog();
        ASSERT_NE(dialog, nullptr) << word;
        EXPECT_EQ(norv::test::titleOf(dialog), title) << word;
        QTest::keyClick(dialog, Qt::Key_Escape);
        ASSERT_TRUE(
            norv::test::waitUntil([&] { return norv::test::openDialog() == nullptr && !app.context().dialogOpen(); }));
    }

    // "pdf" starts the report export, which first asks for the layout.
    item("pdf")->trigger();
    auto* layout = norv::test::waitForDialog();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(norv::test::titleOf(layout), "Export PDF Records");
    QTest::keyClick(layout, Qt::Key_Escape);
    ASSERT_TRUE(norv::test::waitUntil(
        [&] { return norv::test::openDialog() == nullptr && !app.context().busy() && !app.context().dialogOpen(); }));

    item("records")->trigger();
    EXPECT_EQ(app.context().screens().current(), ScreenId::Tablet);
    item("exit")->trigger();
    EXPECT_FALSE(app.context().window()->isVisible()) << "exit closes the main window";
}

TEST_F(TabletDispatchTest, GateDropsEveryWordWhileBusyOrADialogIsOpen) {
    app.context().setCurrent(saved("M-1", true));
    showHome();
    for (norv::test::Occupied what : {norv::test::Occupied::Busy, norv::test::Occupied::Dialog}) {
        const norv::test::Occupation occupied(app.context(), what);
        norv::test::statusLine(app.context())->setText("before");
        for (const char* word : {"records", "pdf", "exit", "cycle-mode"}) {
            app.context().actions().requestTabletAction(word);
            app.context().actions().tabletCommand(word);
        }
        EXPECT_EQ(app.context().screens().current(), ScreenId::Home);
        EXPECT_EQ(status(), "before");
        EXPECT_TRUE(app.context().window()->isVisible());
        EXPECT_EQ(app.context().settings().mode, "Handheld");
    }
}

TEST_F(TabletDispatchTest, OnTheTabletScreenEveryWordGoesToTheLeaveRequestFirst) {
    const pole::Inspection record = saved("M-7", true);
    openTablet();
    EXPECT_EQ(app.context().screens().current(), ScreenId::Tablet);
    EXPECT_NE(app.context().screens().content()->findChild<pole::ui::FormCanvas*>(), nullptr) << "the page is drawn";
    EXPECT_FALSE(statusShown()) << "the tablet screen has no status line";
    // With a record open, the page's leave request asks before a word goes on.
    ASSERT_TRUE(tap(poleCell(record)));
    ASSERT_TRUE(waitTitled("Edit Record?"));
    ASSERT_TRUE(answer("YES"));
    ASSERT_TRUE(norv::test::waitUntil([&] { return tabletPage().isEditing(); }));

    std::vector<std::string> asked;
    std::vector<std::string> sent;
    for (const pole::RibbonMenu& menu : pole::ribbonMenus()) {
        for (const pole::RibbonItem& entry : menu.items) {
            // Items the ribbon disables (sync without a login, records here)
            // are sent straight to the gate.
            QAction* action = item(std::string(entry.word));
            if (action->isEnabled()) action->trigger();
            else app.context().actions().requestTabletAction(std::string(entry.word));
            if (entry.word != "records") sent.emplace_back(entry.word);  // already shown: dropped
            if (openTitle() == "Finish editing this record?") {
                asked.emplace_back(entry.word);
                ASSERT_TRUE(answer("Stay")) << entry.word;
            }
        }
    }
    EXPECT_EQ(asked, sent);
    EXPECT_EQ(app.context().screens().current(), ScreenId::Tablet) << "the workspace held every word";
    for (norv::test::Occupied what : {norv::test::Occupied::Busy, norv::test::Occupied::Dialog}) {
        const norv::test::Occupation occupied(app.context(), what);
        app.context().actions().requestTabletAction("pdf");
        EXPECT_NE(openTitle(), "Finish editing this record?") << "busy or a dialog: the workspace is not asked";
    }
    EXPECT_TRUE(app.context().window()->isVisible());

    // Let through, a word runs on the workspace's record.
    item("timesheet")->trigger();
    ASSERT_TRUE(waitTitled("Finish editing this record?"));
    ASSERT_TRUE(norv::test::pressDialogButton("Discard"));
    ASSERT_TRUE(norv::test::waitUntil([&] { return app.context().screens().current() == ScreenId::Timesheet; }));
    EXPECT_EQ(app.context().current().id, record.id);

    // While a dialog is open the word is dropped and the record not copied.
    const std::int64_t before = app.context().current().id;
    std::shared_ptr<pole::ui::TabletWorkspace> other = std::make_shared<PassingWorkspace>(saved("M-8", true));
    {
        const norv::test::HeldDialog held(app.context());
        norv::test::statusLine(app.context())->clear();
        pole::workspaceCommand(app.context(), other)("backup");
    }
    EXPECT_EQ(app.context().current().id, before);
    EXPECT_EQ(status(), "");
}

TEST_F(TabletDispatchTest, TimesheetIsDroppedOnTheTimesheetScreen) {
    int alive = 0;
    app.context().screens().enter<norv::test::PlainScreen<ScreenId::Timesheet>>(alive);
    norv::test::statusLine(app.context())->setText("before");
    app.context().actions().requestTabletAction("timesheet");
    EXPECT_EQ(status(), "before");
    app.context().actions().requestTabletAction("records");
    EXPECT_NE(app.context().screens().current(), ScreenId::Timesheet) << "another word passes";
}

TEST_F(TabletDispatchTest, RibbonTimesheetShowsTheTabletSheetAndReturnGoesBack) {
    norv::test::useLayout(app.context(), pole::Mode::Tablet);
    resizeWindow(QSize(1280, 800));
    app.context().setCurrent(saved("M-1", false));
    showHome();
    ASSERT_EQ(app.context().screens().current(), ScreenId::Tablet);
    item("timesheet")->trigger();
    settle();
    EXPECT_EQ(app.context().screens().current(), ScreenId::Timesheet);
    EXPECT_TRUE(shown(named("CLEAR ALL"))) << "the tablet sheet";
    EXPECT_EQ(named("Sunday hours"), nullptr);
    bool header = false;
    for (QLabel* label : app.context().screens().content()->findChildren<QLabel*>()) {
        header = header || label->text().startsWith("Job Number: A-1 ");
    }
    EXPECT_TRUE(header) << "the job of the record in hand";
    EXPECT_FALSE(item("timesheet")->isEnabled()) << "already shown";
    QTest::mouseClick(named("RETURN"), Qt::LeftButton);
    EXPECT_TRUE(norv::test::waitUntil([this] { return app.context().screens().current() == ScreenId::Tablet; }));
}

TEST_F(TabletDispatchTest, ModeButtonSwitchesToTheTabletLayoutAndBack) {
    const pole::Inspection record = saved("M-1", true);
    app.context().setCurrent(record);
    app.context().window()->showInMode(app.context().mode());
    showHome();
    QTest::mouseClick(named("Handheld mode - switch mode"), Qt::LeftButton);
    settle();
    EXPECT_EQ(app.context().settings().mode, "Tablet");
    EXPECT_NE(settingsFile().find("<Mode>Tablet</Mode>"), std::string::npos);
    EXPECT_EQ(app.context().screens().current(), ScreenId::Tablet);
    EXPECT_EQ(app.context().window()->windowTitle(), "DWKS NORV - TABLET");
    EXPECT_TRUE(app.context().window()->isMaximized());
    EXPECT_TRUE(shown(app.context().screens().ribbon()));
    const pole::ui::TabletWorkspace* kept = &tabletPage();

    // The workspace is kept while the layout stays the tablet one.
    app.context().navigator().showHome();
    settle();
    EXPECT_EQ(app.context().screens().current(), ScreenId::Tablet);
    EXPECT_EQ(&tabletPage(), kept) << "the same page";

    QTest::mouseClick(named("Tablet mode - switch mode"), Qt::LeftButton);
    settle();
    EXPECT_EQ(app.context().settings().mode, "Handheld");
    EXPECT_NE(settingsFile().find("<Mode>Handheld</Mode>"), std::string::npos);
    EXPECT_EQ(app.context().screens().current(), ScreenId::Home);
    EXPECT_FALSE(app.context().window()->isMaximized());
    EXPECT_FALSE(shown(app.context().screens().ribbon()));
    // Back in the tablet layout, on a page of its own.
    QTest::mouseClick(named("Handheld mode - switch mode"), Qt::LeftButton);
    settle();
    ASSERT_EQ(app.context().screens().current(), ScreenId::Tablet);
    EXPECT_NE(&tabletPage(), kept) << "the handheld home screen releases the workspace";
}

TEST_F(TabletDispatchTest, ModeSwitchMakesTheDraftCurrent) {
    const pole::Inspection done = saved("M-1", true);
    const pole::Inspection draft = saved("M-2", false);
    app.context().setCurrent(done);
    showHome();
    app.context().actions().requestTabletAction("cycle-mode");
    settle();
    EXPECT_EQ(app.context().current().id, draft.id);
}

TEST_F(TabletDispatchTest, FailedModeSaveChangesNothingAndShowsOneMessage) {
    app.context().setCurrent(saved("M-1", true));
    showHome();
    const std::string before = settingsFile();
    {
        // The save fails as on a full disk.
        const norv::test::FileSizeLimit full(16);
        app.context().actions().requestTabletAction("cycle-mode");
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
    EXPECT_EQ(app.context().settings().mode, "Handheld");
    EXPECT_EQ(app.context().mode(), pole::Mode::Handheld);
    EXPECT_EQ(app.context().screens().current(), ScreenId::Home);
    EXPECT_EQ(settingsFile(), before);
    message->reject();
}

}  // namespace
