/*
 * Builds the application's rooms and wires them together, runs the launch steps, assembles the
 * main window and decides whether it may close. Rooms reach one another through small callbacks
 * that capture the App and look up the target room when called, so rooms that need each other can
 * be made one after another. What they share lives in `context_`, which hands each room its own
 * parts. The constructor makes the rooms, then onLaunched() makes the window, fills it, loads the
 * data and shows it. After that the window asks closeGuard() when it is to close.
 */
#include "App/ui/App.h"

#include "App/StartupLog.h"
#include "App/ui/ConfigurationInstallFlow.h"
#include "App/ui/FileRoom.h"
#include "App/ui/GpsScreen.h"
#include "App/ui/HomeRoom.h"
#include "App/ui/InputRoom.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
#include "App/ui/SyncRoom.h"
#include "App/ui/SettingsRoom.h"
#include "App/ui/TabletMode.h"
#include "App/ui/TabletWorkspace.h"
#include "App/ui/WeatherActions.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Records/Leftovers.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/Widgets.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

#include <system_error>
#include <utility>

namespace pole {
namespace {

// A pressed button under the mouse matches both the hover and the pressed rule. They weigh the
// same, so the later one wins and the button turns #B0B9C3; keep pressed after hover.
constexpr const char* buttonStyle =
    "QPushButton { background-color: #D3D7DC; color: #192028; border: 1px solid #C2C9D1;"
    " border-radius: 4px; padding: 6px 14px; }"
    "QPushButton:hover { background-color: #C2C9D1; color: #192028; }"
    "QPushButton:pressed { background-color: #B0B9C3; color: #192028; }"
    "QPushButton:disabled { background-color: #D3D7DC; color: #7A828C; }";

}  // namespace

// `context_` and `records_` are made here, before the rooms held by pointer. Their callbacks only
// store `this`; calling one before the constructor body has made `sync_`, `tablet_`, `weather_` or
// `input_` would reach a room that is not there yet.
App::App(AppServices given)
    : context_(std::move(given), SyncState{.configured = [this] { return sync_->isSyncConfigured(); },
                                           .disabled = [this] { return sync_->isSyncDisabled(); }}),
      records_(context_.partsFor<RecordEntry::Parts>(),
               RecordEntry::OtherRooms{
                   .showHome = [this](std::optional<std::int64_t> recordId) { tablet_->showHome(recordId); },
                   .showWeatherStatus = [this] { weather_->showStatus(); },
                   .refreshWeather = [this] { weather_->refresh(); },
                   .numericDialog =
                       [this](const Inspection& record, std::string key, QString title) {
                           return input_->numericDialog(record, std::move(key), std::move(title));
                       },
               }) {
    const AppEnvironment& environment = context_.services().environment;
    // Given folders go into force before the rooms below are made, since a room may look them up
    // while it is constructed. An empty data folder leaves the folders as they are, and the
    // destructor tests the same condition.
    if (!environment.dataFolder.empty())
        config::setConfigurationFolders(environment.programFolder, environment.dataFolder);
    // The home screen with no particular record. Several rooms below get a copy, which is sound
    // because it holds nothing but `this`.
    const auto showHome = [this] { tablet_->showHome(std::nullopt); };
    home_ = std::make_unique<HomeRoom>(
        context_.partsFor<HomeRoom::Parts>(),
        HomeCalls{.showHome = [this](std::optional<std::int64_t> recordId) { tablet_->showHome(recordId); },
                  .showHeader = [this] { records_.showHeader(); },
                  .showPole = [this] { records_.showPole(); },
                  .showFiles = [this] { files_->showFiles(); },
                  .showSettings = [this](bool inWindow) { settingsRoom_->showSettings(inWindow); },
                  .saveCurrentInspection = [this] { return records_.saveCurrentInspection(); },
                  .deleteRecord =
                      [this](std::int64_t id, std::string uuid, std::string poleNumber,
                             std::optional<std::int64_t> afterDeleteId) {
                          return records_.deleteRecord(id, std::move(uuid), std::move(poleNumber), afterDeleteId);
                      },
                  .requestTabletAction = [this](std::string word) { tablet_->requestTabletAction(std::move(word)); }});
    // Takes the home room itself, not a callback, so `home_` must be made first. It is also
    // declared before `tablet_`, so it is destroyed after it.
    tablet_ = std::make_unique<TabletMode>(
        context_.partsFor<TabletMode::Parts>(),
        *home_,
        TabletCalls{.applySettings = [this](DeviceSettings changed) { settingsRoom_->applySettings(std::move(changed)); },
                    .fileOperation = [this](FileOperation kind) { return files_->fileOperation(kind); },
                    .exportPdfReport = [this] { return files_->exportPdfReport(); },
                    .clearRecords = [this] { return files_->clearRecords(); },
                    .tabletSettings = [this] { return settingsRoom_->tabletSettings(); },
                    .syncData = [this] { return sync_->syncData(); }});
    input_ = std::make_unique<InputRoom>(context_.partsFor<InputRoom::Parts>());
    // The file, sync, configuration-install and weather rooms; the stored
    // sync login is made once the data folder in force is known.
    sync_ = std::make_unique<SyncRoom>(
        context_.partsFor<SyncRoom::Parts>(),
        SyncFollowUps{.recordsReplaced =
                          [this] {
                              // Replaced records concern both layouts: the handheld record entry
                              // is told first, then the tablet workspace, which may still hold a
                              // record from before, is released.
                              records_.recordsReplaced();
                              tablet_->releaseWorkspace();
                          },
                      .applySettings =
                          [this](DeviceSettings changed) { settingsRoom_->applySettings(std::move(changed)); },
                      .inspectorNamed = [this] { settingsRoom_->refreshPage(); },
                      .showFiles = [this] { files_->showFiles(); },
                      .showHome = showHome});
    files_ = std::make_unique<FileRoom>(
        context_.partsFor<FileRoom::Parts>(),
        FileCalls{.cleared = [this] { records_.recordsCleared(); },
                  .showHome = showHome,
                  .showTablet = [this] { tablet_->showTablet(); },
                  .showTimesheet = [this] { tablet_->showTimesheet(); },
                  .syncData = [this] { return sync_->syncData(); },
                  .isSyncDisabled = [this] { return sync_->isSyncDisabled(); },
                  .isSyncConfigured = [this] { return sync_->isSyncConfigured(); },
                  .hasSyncServer = [this] { return sync_->hasSyncServer(); }});
    // An installed configuration can change settings that other rooms have already acted on, so
    // each follow-up lets one of them drop or reapply its state.
    configurationInstall_ = std::make_unique<ConfigurationInstallFlow>(
        context_.partsFor<ConfigurationInstallFlow::Parts>(),
        InstallFollowUps{.settingsReplaced = [this] { records_.forgetGpsWarnings(); },
                         .layoutChanged = [this] { settingsRoom_->dropPendingAction(); },
                         .settingsWindowOpen = [this] { return settingsRoom_->windowOpen(); },
                         .resetWeather = [this] { weather_->reset(); },
                         .applyKeyboardSetting = [this] { input_->applyKeyboardSetting(); },
                         .showHome = showHome});
    // The tablet workspace may not exist. Then there is no tablet record, and the tablet does not
    // count as idle either, because idle means a workspace that is open and not editing. The
    // return type of `lastFix` is spelled out because a lambda would otherwise return a copy, and
    // a reference to that copy would dangle.
    weather_ = std::make_unique<WeatherActions>(
        context_.partsFor<WeatherActions::Parts>(),
        WeatherSources{.tabletRecord =
                           [this] { return tablet_->workspace() ? tablet_->workspace()->currentRecord() : std::nullopt; },
                       .tabletIdle = [this] { return tablet_->workspace() && !tablet_->workspace()->isEditing(); },
                       .lastFix = [this]() -> const LastFix& { return records_.lastFix(); }});
    settingsRoom_ = std::make_unique<SettingsRoom>(
        context_.partsFor<SettingsRoom::Parts>(),
        SettingsRoom::Calls{.weatherChanged =
                                [this] {
                                    // Reset comes before refresh, so that the refresh starts from
                                    // the cleared state and is not itself wiped.
                                    weather_->reset();
                                    weather_->refresh();
                                },
                            .gpsWarningsStale = [this] { records_.forgetGpsWarnings(); },
                            .isSyncConfigured = [this] { return sync_->isSyncConfigured(); },
                            .isSyncDisabled = [this] { return sync_->isSyncDisabled(); },
                            .applyKeyboardSetting = [this] { input_->applyKeyboardSetting(); },
                            .showHome = showHome,
                            .installConfiguration =
                                [this] { return configurationInstall_->installConfiguration(); },
                            .authenticationDialog = [this] { return sync_->authenticationDialog(); }});
    diagnostics::log(startup::applicationConstructed);
}

// The body runs while the rooms still exist, so the screen, the workspace and the window can go
// while the callbacks they hold still have a target. The members follow in reverse order of
// declaration, `context_` last, because the rooms work with parts of it.
App::~App() {
    context_.screens().leave();
    tablet_->releaseWorkspace();
    context_.dialogs().useWindow(nullptr);
    // Takes back the folders the constructor put in force, so they do not outlast this object.
    // Folders it did not set are left alone.
    if (!context_.services().environment.dataFolder.empty()) config::setConfigurationFolders({}, {});
}

// The order matters: the folders are tidied before the records are loaded, the window exists
// before its content, and the content is there before loadData() writes to the status line or
// shows the home screen. A std::system_error is logged with its code and thrown on, so the caller
// still sees the launch fail; other exceptions pass through without that log line.
void App::onLaunched() {
    diagnostics::log(startup::launchEntered);
    try {
        installSyncIni();
        config::sweepStagingFolders(dataDirectory());
        sweepDataFolderTemporaries(dataDirectory());
        // Chosen before the application has a window of its own and kept until the window is
        // placed at the end.
        QScreen* monitor = startupMonitor();
        createMainWindow();
        createWindowContent();
        loadData();
        placeStartupWindow(monitor);
    } catch (const std::system_error& error) {
        // The log takes an unsigned code, so a negative one wraps: -1 is passed as 4294967295.
        diagnostics::logFailure(startup::launchContext, static_cast<std::uint32_t>(error.code().value()), error.what());
        throw;
    }
}

FailureReporter App::failureReporter() { return context_.dialogs().failureReporter(); }

// The window is owned by the dialogs part of the context. Its two callbacks are asked at the
// moment of need, so a later change of mode is seen without telling the window.
void App::createMainWindow() {
    context_.dialogs().useWindow(
        std::make_unique<MainWindow>([this] { return closeGuard(); }, [this] { return context_.inForce().mode() == Mode::Tablet; }));
    context_.dialogs().window()->setWindowIcon(QIcon(ui::toQString((assetsDirectory() / "icons" / "NORV.png").string())));
}

// Stacks the ribbon, the page and the on-screen keyboard from top to bottom in one root widget.
// Needs the window from createMainWindow(), which receives the root as its central widget.
void App::createWindowContent() {
    // Set on the application, not on the window, so buttons in separate dialogs get the same look.
    qApp->setStyleSheet(buttonStyle);

    QLabel* statusText = ui::wrappedText(QString());
    // No accessible name: a screen reader reads the line's own text.
    statusText->setObjectName("statusText");
    // From here on the status line has a label to write to; the same label is then placed by
    // createPage().
    context_.status().attach(statusText);
    QWidget* pageHost = context_.screens().createPage(statusText);

    auto* root = new QWidget;
    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    auto* ribbonHost = new QWidget;
    ribbonHost->setObjectName("ribbonHost");
    ribbonHost->setStyleSheet("#ribbonHost { background-color: #FFFFFF; }");
    auto* ribbonLayout = new QVBoxLayout(ribbonHost);
    ribbonLayout->setContentsMargins(0, 0, 0, 0);
    context_.screens().setRibbon(
        ui::tabletRibbon([this](std::string word) { tablet_->requestTabletAction(std::move(word)); }));
    // The ribbon can be null, in which case its host stays empty. It starts hidden, and
    // applyChrome() runs once the whole window is assembled.
    if (QMenuBar* ribbon = context_.screens().ribbon()) {
        ribbonLayout->addWidget(ribbon);
        ribbon->hide();
    }
    rootLayout->addWidget(ribbonHost);
    // The stretch of 1 gives the page the spare height; the ribbon host and the keyboard are added
    // without one.
    rootLayout->addWidget(pageHost, 1);
    // The keyboard must be registered before `keyboard()` is dereferenced two lines down, and the
    // page must exist by now.
    context_.dialogs().useKeyboard(input_->createMainKeyboard());
    input_->applyKeyboardSetting();
    rootLayout->addWidget(context_.dialogs().keyboard()->root());
    // The window takes ownership of the root and, through it, of the widgets laid out inside.
    context_.dialogs().window()->setCentralWidget(root);
    context_.screens().applyChrome();
}

void App::placeStartupWindow(QScreen* monitor) {
    // Worked out and logged before the window is shown, so the log has the starting geometry even
    // if a later step fails.
    const StartupGeometry geometry = startupGeometry(context_.dialogs().window(), monitor);
    diagnostics::log(startup::startupWindowLine(geometry));
    context_.dialogs().window()->showInMode(context_.inForce().mode());
    context_.dialogs().window()->raise();
    context_.dialogs().window()->activateWindow();
    diagnostics::log(startup::windowActivated);
}

// The checks run in order and the first that holds the window ends the attempt. With a tablet
// record open and unsaved handheld data, the first attempt stops at the tablet record, and the
// handheld question is reached only by an attempt that gets past it.
bool App::closeGuard() {
    // A running sync refuses the close without writing a message here.
    if (context_.syncRun().running()) return false;
    if (files_->operationRunning() || configurationInstall_->working()) {
        // In the status line: a dialog now would take the place of the
        // operation's own result message.
        context_.status().show(ui::toQString(operationWaitText));
        return false;
    }
    if (records_.holdCloseForGps()) return false;
    // An open tablet record is finished (saved or discarded) before the window closes.
    if (tablet_->holdClose()) return false;
    // What the handheld record holds unsaved is stored first, or dropped by the crew's choice.
    if (records_.holdCloseForUnsaved()) return false;
    // Reached only when nothing holds the window, so a cancelled close leaves the weather as it
    // was.
    weather_->windowClosed();
    return true;
}

}  // namespace pole
