// SYNC on the FILE screen and SYNC DATA on the ribbon against the test sync
// server: the guards, the flags held during a sync, the message of a failed
// sync and the record and screen afterwards.
#include "App/ui/FileScreen.h"
#include "App/ui/RecordEntry.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/SyncRoom.h"
#include "App/ui/TabletScreen.h"
#include "CurrentRecord.h"
#include "HomeFixture.h"
#include "Occupying.h"
#include "OutsideSteps.h"
#include "OwnFileRoom.h"
#include "RecordSteps.h"
#include "SettingsRoomSteps.h"
#include "Platform/CurlHttpsTransport.h"
#include "Sync/SyncCredentials.h"
#include "SyncDialogs.h"
#include "SyncPeer.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QMenuBar>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using norv::test::openDialog;
using norv::test::SyncPeer;
using norv::test::waitUntil;

const QString retained = QStringLiteral("Any backup created for this upload is retained in the sync-backup folder.");

void storeLogin(const std::string& pin) {
    pole::sync::writeCredentials(pole::platform::ProtectedData(), pole::syncCredentialsPath(),
                                 pole::dataDirectory() / "sync.ini", {"CREWONE", pin});
}

// The server holds a draft of another device, pole "S-9", to download.
void serveDraft(const SyncPeer& peer) {
    norv::test::TempDir other;
    pole::Database server(other / "inspections.sqlite3", "Lee", "Eastern Standard Time", false);
    pole::Inspection draft = server.createInspection();
    draft.pole_number = "S-9";
    server.saveInspection(draft);
    server.prepareSyncUpload(other / "server.norvbackup");
    peer.setDownload(norv::test::readFile(other / "server.norvbackup"));
}

class SyncDataTest : public norv::test::HomeTest {
protected:
    SyncDataTest()
        : HomeTest([](norv::test::AppFakes& fakes) {
              norv::test::inForce(fakes);
              fakes.server = std::make_shared<pole::platform::CurlHttpsTransport>(SyncPeer::trust());
          }) {
        norv::test::writeFile(pole::dataDirectory() / "sync.ini", peer.syncIni());
        storeLogin("4821");
    }
    std::string query(const std::string& sql) const { return norv::test::records(sql); }
    QAction* ribbonItem(const QString& word) const {
        for (QAction* menu : norv::test::ribbonBar()->actions())
            for (QAction* entry : menu->menu()->actions())
                if (entry->data().toString() == word) return entry;
        return nullptr;
    }
    QString messageText(const QString& title) {
        EXPECT_TRUE(norv::test::waitForTitled(title));
        QString text;
        if (openDialog())
            for (QLabel* label : openDialog()->findChildren<QLabel*>())
                if (label->text().contains('\n')) text = label->text();
        return text;
    }
    // FILE as the crew opens it: HOME's FILE.
    void showFiles() {
        EXPECT_TRUE(norv::test::goHome() && norv::test::pressShown(QStringLiteral("File")) &&
                    norv::test::showing<pole::FileScreen>())
            << "FILE opens from HOME";
    }
    // Whether the window would close now, asked as the desktop asks it.
    static bool windowMayClose() {
        QCloseEvent event;
        QCoreApplication::sendEvent(norv::test::mainWindow(), &event);
        return event.isAccepted();
    }
    // Nothing holds the application (soon): no sync keeps the window from
    // closing, and once no dialog is open, neither work in progress nor a
    // dialog keeps Data Controls shut. Data Controls is asked for as the
    // crew does, on the settings page (in the tablet layout in the settings
    // window, which opens again after it and is closed); then the screen
    // shown before is shown again (FILE built anew).
    bool idle() {
        if (!waitUntil([] { return windowMayClose(); }, norv::test::syncWait)) return false;
        const bool tablet = norv::test::settingsInForce().mode == "Tablet";
        const bool onFiles = norv::test::showing<pole::FileScreen>();
        if (!tablet && !(norv::test::goHome() && norv::test::pressShown(QStringLiteral("Settings")))) return false;
        const bool opened = waitUntil([&] {
            if (openDialog() && norv::test::titleOf(openDialog()) == "Data Controls") return true;
            if (norv::test::dialogShown()) return false;
            if (!tablet) norv::test::pressShown(QStringLiteral("Data Controls"));
            else if (!settingsWindow()) norv::test::chooseOnRibbon("settings");
            else norv::test::pressInWindow(settingsWindow(), QStringLiteral("Data Controls"));
            return false;
        });
        if (!opened) return false;
        openDialog()->reject();
        if (!norv::test::dialogsClosed()) return false;
        if (tablet) {
            if (!waitUntil([&] { return settingsWindow() != nullptr; })) return false;
            settingsWindow()->close();
            if (!waitUntil([&] { return settingsWindows().isEmpty(); })) return false;
            settle();
            return norv::test::showing<pole::TabletScreen>();
        }
        if (!norv::test::goHome()) return false;
        return !onFiles || (norv::test::pressShown(QStringLiteral("File")) && norv::test::showing<pole::FileScreen>());
    }

    norv::test::ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    SyncPeer peer;
};

// What a sync begins while the application is occupied is tried in
// OwnSyncTest.NothingBeginsWhileOccupiedAndARunningSyncHoldsTheRest.
TEST_F(SyncDataTest, NothingBeginsWithoutALogin) {
    ASSERT_TRUE(norv::test::freshHome() && norv::test::openForEditing(saved("1", false).id));
    showFiles();
    EXPECT_TRUE(idle());
    EXPECT_TRUE(peer.requests().empty());

    peer.setMode({{"ops", {{"prepare", {{"hold", true}}}}}});
    ASSERT_NE(named("Sync data"), nullptr);
    named("Sync data")->click();
    ASSERT_TRUE(waitUntil([&] { return peer.operations().size() == 2; }, norv::test::syncWait));
    EXPECT_FALSE(windowMayClose()) << "no closing while a sync runs";
    peer.release();
    ASSERT_TRUE(norv::test::waitForTitled("Sync complete"));
    norv::test::answerDialog("Sync complete", "Dismiss");
    ASSERT_TRUE(norv::test::dialogsClosed(norv::test::syncWait));
    EXPECT_TRUE(idle());
    const std::size_t synced = peer.requests().size();

    // The FILE screen shown was built with the login stored.
    ASSERT_TRUE(norv::test::showing<pole::FileScreen>());
    fs::remove(pole::syncCredentialsPath());
    ASSERT_NE(named("Sync data"), nullptr);
    named("Sync data")->click();
    settle();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(peer.requests().size(), synced);
    EXPECT_TRUE(idle());
}

TEST_F(SyncDataTest, AnUploadFromTheFileScreenEndsThereWithANewRecord) {
    saved("1", true);
    ASSERT_TRUE(norv::test::freshHome() && norv::test::openForEditing(saved("2", false).id));
    showFiles();
    QAbstractButton* sync = named("Sync data");
    ASSERT_NE(sync, nullptr);
    ASSERT_TRUE(sync->isEnabled());
    const std::string uid = "{0F3A9C2E-5B7D-4E61-9A8F-2C4D6E8F0A1B}";
    peer.setMode({{"ops", {{"prepare", {{"hold", true}, {"conflicts", {{uid, "P-1"}}}}}}}});
    QTest::mouseClick(sync, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return peer.operations().size() == 2; }, norv::test::syncWait));
    // That the record's completion waits meanwhile is tried in
    // OwnSyncTest.NothingBeginsWhileOccupiedAndARunningSyncHoldsTheRest.
    EXPECT_FALSE(norv::test::mainWindow()->close()) << "no closing while a sync runs";
    norv::test::screenshot("sync-busy-handheld");
    peer.release();
    ASSERT_TRUE(norv::test::waitForTitled("Record already exists"));
    norv::test::screenshot("sync-conflict-handheld");
    // Three captions too wide for one row at 390 px stand one above the other, none cut.
    for (QAbstractButton* button : {openDialog()->primaryButton(), openDialog()->secondaryButton(), openDialog()->closeButton()}) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        EXPECT_GE(button->height(), 48);
        EXPECT_LE(button->mapTo(norv::test::mainWindow(), QPoint(button->width(), 0)).x(), 390);
    }
    norv::test::answerDialog("Record already exists", "Replace");

    // The handheld layout gives the result its image dismiss button.
    ASSERT_TRUE(norv::test::waitForTitled("Sync complete"));
    EXPECT_TRUE(openDialog()->closeButton()->isHidden());
    norv::test::screenshot("sync-complete-handheld");
    // The FILE screen is built again once the sync has ended.
    const QPointer<QAbstractButton> before = named("Sync data");
    norv::test::answerDialog("Sync complete", "Dismiss");
    ASSERT_TRUE(waitUntil([&] { return before.isNull() && !norv::test::dialogShown(); }, norv::test::syncWait));
    settle();
    EXPECT_TRUE(idle());
    EXPECT_TRUE(norv::test::showing<pole::FileScreen>());
    EXPECT_TRUE(norv::test::openRecords()->searchInspections("").empty());
    EXPECT_EQ(peer.operations().back(), "receipt");
    EXPECT_EQ(peer.requests()[2]["fields"]["decision:" + uid], "replace");
    EXPECT_EQ(norv::test::currentRecord().id, 0) << "a new default record";
}

TEST_F(SyncDataTest, ARefusedLoginShowsTheFileScreenAgainAndOneMessage) {
    const pole::Inspection record = saved("1", false);
    ASSERT_TRUE(norv::test::freshHome() && norv::test::openForEditing(record.id));
    storeLogin("0000");
    showFiles();
    QTest::mouseClick(named("Sync data"), Qt::LeftButton);
    EXPECT_EQ(messageText("Sync did not finish"), "Unknown user name or PIN.\n" + retained);
    norv::test::screenshot("sync-failed-handheld");
    EXPECT_TRUE(norv::test::showing<pole::FileScreen>());
    EXPECT_FALSE(named("Sync data")->isEnabled()) << "the login is gone";
    EXPECT_FALSE(fs::exists(pole::syncCredentialsPath()));
    norv::test::answerDialog("Sync did not finish", "Dismiss");
    ASSERT_TRUE(norv::test::dialogsClosed());
    EXPECT_TRUE(idle());
    EXPECT_EQ(norv::test::openRecords()->searchInspections("").size(), 1U);
    EXPECT_EQ(norv::test::currentRecord().id, record.id) << "the current record stays";
}

TEST_F(SyncDataTest, ADownloadFromTheRibbonRebuildsTheTabletWithTheNewestDraft) {
    saved("1", true);
    serveDraft(peer);
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.mode = "Tablet"; });
    resizeWindow(QSize(1280, 800));
    showHome();
    ASSERT_TRUE(norv::test::showing<pole::TabletScreen>());
    ASSERT_NE(ribbonItem("sync"), nullptr);
    ASSERT_TRUE(ribbonItem("sync")->isEnabled());
    ribbonItem("sync")->trigger();
    ASSERT_TRUE(norv::test::waitForTitled("SYNC DATA"));
    norv::test::screenshot("sync-choose-tablet");
    norv::test::answerDialog("SYNC DATA", "Download");
    ASSERT_TRUE(norv::test::waitForTitled("Download PIN"));
    norv::test::screenshot("sync-pin-tablet");
    norv::test::downloadWithPin("4821");
    ASSERT_TRUE(norv::test::waitForTitled("Records already on this device"));
    norv::test::screenshot("sync-merge-tablet");
    norv::test::answerDialog("Records already on this device", "Merge");
    ASSERT_TRUE(norv::test::waitForTitled("Download complete"));
    EXPECT_FALSE(openDialog()->closeButton()->isHidden()) << "the tablet layout keeps the text button";
    norv::test::answerDialog("Download complete", "Dismiss");
    // The sync ends on the tablet screen, on the records downloaded.
    ASSERT_TRUE(waitUntil(
        [&] { return !norv::test::dialogShown() && norv::test::showing<pole::TabletScreen>(); }, norv::test::syncWait));
    settle();
    EXPECT_TRUE(idle());
    EXPECT_TRUE(norv::test::showing<pole::TabletScreen>());
    const std::vector<pole::Inspection> records = norv::test::openRecords()->searchInspections("");
    EXPECT_EQ(records.size(), 2U);
    // The record made current: OwnSyncTest.ADownloadMakesTheNewestDraftCurrent.
}

// The file, sync and record entry rooms alone over a window of the test's
// own, against the test sync server: what no person can press while the
// application is occupied, or while a sync's progress is shown.
class OwnSyncTest : public norv::test::ScreenTest {
protected:
    OwnSyncTest() {
        fakes.server = std::make_shared<pole::platform::CurlHttpsTransport>(SyncPeer::trust());
        fs::create_directories(pole::dataDirectory());
        norv::test::writeFile(pole::dataDirectory() / "sync.ini", peer.syncIni());
        storeLogin("4821");
    }
    // The rooms over a context in `mode`.
    void rooms(pole::Mode mode) {
        files.emplace(
            fakes,
            [this](pole::FileCalls& calls) {
                calls.syncData = [this] { return sync->syncData(); };
                calls.isSyncConfigured = [this] { return sync->isSyncConfigured(); };
                calls.hasSyncServer = [this] { return sync->hasSyncServer(); };
            },
            mode);
        pole::ScreenContext& context = files->context();
        sync = std::make_unique<pole::SyncRoom>(
            context.partsFor<pole::SyncRoom::Parts>(),
            pole::SyncFollowUps{.recordsReplaced = [] {},
                                .applySettings = [](pole::DeviceSettings) {},
                                .inspectorNamed = [] {},
                                .showFiles = [this] { files->room().showFiles(); },
                                .showHome = [this] { ++homes; }});
        entry = std::make_unique<pole::RecordEntry>(
            files->context().partsFor<pole::RecordEntry::Parts>(),
            pole::RecordEntry::OtherRooms{.showHome = [](std::optional<std::int64_t>) {},
                                          .showWeatherStatus = [] {},
                                          .refreshWeather = [] {},
                                          .numericDialog = [](const pole::Inspection&, std::string, QString)
                                              -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }});
    }
    ~OwnSyncTest() override {
        if (files) files->context().screens().leave();
    }

    norv::test::ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    SyncPeer peer;
    norv::test::AppFakes fakes;
    int homes = 0;
    // Let go in the reverse order: record entry first.
    std::optional<norv::test::OwnFileRoom> files;
    std::unique_ptr<pole::SyncRoom> sync;
    std::unique_ptr<pole::RecordEntry> entry;
};

TEST_F(OwnSyncTest, NothingBeginsWhileOccupiedAndARunningSyncHoldsTheRest) {
    rooms(pole::Mode::Handheld);
    files->context().record().replace(norv::test::storedRecord("1", false));
    ASSERT_TRUE(files->showFiles());
    for (norv::test::Engaged what : {norv::test::Engaged::Busy, norv::test::Engaged::Dialog}) {
        SCOPED_TRACE(what == norv::test::Engaged::Busy ? "busy" : "dialog open");
        const norv::test::OwnEngagement engaged(files->context(), what);
        ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Sync data")));
        // A sync begun would show its progress at once.
        const pole::ui::ContentDialog* shown = openDialog();
        EXPECT_EQ(shown ? norv::test::titleOf(shown) : QString(),
                  what == norv::test::Engaged::Dialog ? QStringLiteral("Held") : QString());
    }
    norv::test::settle();
    EXPECT_TRUE(peer.requests().empty());

    // While the server has not answered a sync (its progress shown over
    // NOTES), completing the record waits, as the status line says, and
    // another sync begins nothing.
    entry->showPole();
    ASSERT_TRUE(norv::test::notesFromPole());
    peer.setMode({{"ops", {{"prepare", {{"hold", true}}}}}});
    sync->syncData();
    ASSERT_TRUE(waitUntil([&] { return peer.operations().size() == 2; }, norv::test::syncWait));
    ASSERT_NE(openDialog(), nullptr) << "the progress is shown";
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Finished - save inspection")));
    EXPECT_EQ(files->status(), "Wait for GPS or camera operation to finish.");
    const std::size_t asked = peer.requests().size();
    sync->syncData();
    norv::test::settle();
    EXPECT_EQ(peer.requests().size(), asked);
    peer.release();
    norv::test::answerDialog("Sync complete", "Dismiss");
    ASSERT_TRUE(norv::test::dialogsClosed(norv::test::syncWait));
    EXPECT_EQ(homes, 1) << "begun elsewhere than FILE, it ends home";
    EXPECT_EQ(peer.operations().back(), "receipt");
}

// The SYNC DATA download in the tablet layout: the records downloaded are
// merged with the device's, and the newest draft is the current record.
TEST_F(OwnSyncTest, ADownloadMakesTheNewestDraftCurrent) {
    const pole::Inspection completed = norv::test::storedRecord("1", true);
    serveDraft(peer);
    rooms(pole::Mode::Tablet);
    files->context().record().replace(completed);
    sync->syncData();
    norv::test::answerDialog("SYNC DATA", "Download");
    norv::test::downloadWithPin("4821");
    norv::test::answerDialog("Records already on this device", "Merge");
    norv::test::answerDialog("Download complete", "Dismiss");
    ASSERT_TRUE(norv::test::dialogsClosed(norv::test::syncWait));
    EXPECT_EQ(homes, 1);
    EXPECT_EQ(norv::test::openRecords()->searchInspections("").size(), 2U);
    const pole::Inspection& current = files->context().record().record();
    EXPECT_EQ(current.pole_number, "S-9") << "the newest draft";
    EXPECT_EQ(norv::test::records("SELECT pole_number FROM inspections WHERE id = " + std::to_string(current.id)),
              "S-9\n");
}

}  // namespace
