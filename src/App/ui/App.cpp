#include "App/ui/App.h"

#include "App/StartupLog.h"
#include "App/ui/ConfigurationInstallFlow.h"
#include "App/ui/FileRoom.h"
#include "App/ui/GpsScreen.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
#include "App/ui/SyncRoom.h"
#include "App/ui/TabletWorkspace.h"
#include "App/ui/WeatherActions.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Records/Leftovers.h"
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

constexpr const char* buttonStyle =
    "QPushButton { background-color: #D3D7DC; color: #192028; border: 1px solid #C2C9D1;"
    " border-radius: 4px; padding: 6px 14px; }"
    "QPushButton:hover { background-color: #C2C9D1; color: #192028; }"
    "QPushButton:pressed { background-color: #B0B9C3; color: #192028; }"
    "QPushButton:disabled { background-color: #D3D7DC; color: #7A828C; }";

}  // namespace

App::App(AppServices given) : ScreenContext(*this, *this, std::move(given)) {
    gpsActions.serialPorts = services().serialPorts;
    gpsActions.scanSetup = services().portScan;
    if (!services().environment.dataFolder.empty())
        config::setConfigurationFolders(services().environment.programFolder, services().environment.dataFolder);
    // The file, sync, configuration-install and weather rooms; the stored
    // sync login is made once the data folder in force is known.
    const auto syncReplacedRecords = [this] {
        recordFlow.drawing.reset();
        tabletWorkspace.reset();
    };
    sync_ = std::make_unique<SyncRoom>(
        context(), SyncFollowUps{.recordsReplaced = syncReplacedRecords,
                                 .inspectorNamed = [this] { settingsAction("refresh"); }});
    files_ = std::make_unique<FileRoom>(
        context(), RecordsReplaced{.restored = [this] { drawing.saveFailed = false; },
                                   .cleared = [this] { drawing = {}; }});
    configurationInstall_ = std::make_unique<ConfigurationInstallFlow>(
        context(), InstallFollowUps{.settingsReplaced = [this] { gps.gpsWarningsShown.clear(); },
                                    .layoutChanged = [this] { settingsWindow.pendingAction.clear(); },
                                    .settingsWindowOpen = [this] { return !settingsWindow.window.isNull(); }});
    weather_ = std::make_unique<WeatherActions>(
        context(),
        WeatherSources{.tabletRecord =
                           [this] { return tabletWorkspace ? tabletWorkspace->currentRecord() : std::nullopt; },
                       .tabletIdle = [this] { return tabletWorkspace && !tabletWorkspace->isEditing(); },
                       .lastFix = [this]() -> const LastFix& { return recordFlow.lastFix; }});
    gpsActions.applySettings = [this](DeviceSettings changed) { applySettings(std::move(changed)); };
    gpsActions.showSettings = [this] { showSettings(false); };
    diagnostics::log(startup::applicationConstructed);
}

App::~App() {
    screens().leave();
    tabletWorkspace.reset();
    window_.reset();
    if (!services().environment.dataFolder.empty()) config::setConfigurationFolders({}, {});
}

void App::onLaunched() {
    diagnostics::log(startup::launchEntered);
    try {
        installSyncIni();
        config::sweepStagingFolders(dataDirectory());
        sweepDataFolderTemporaries(dataDirectory());
        QScreen* monitor = startupMonitor();
        createMainWindow();
        createWindowContent();
        loadData();
        placeStartupWindow(monitor);
    } catch (const std::system_error& error) {
        diagnostics::logFailure(startup::launchContext, static_cast<std::uint32_t>(error.code().value()), error.what());
        throw;
    }
}

void App::createMainWindow() {
    window_ = std::make_unique<MainWindow>([this] { return closeGuard(); }, [this] { return mode() == Mode::Tablet; });
    window()->setWindowIcon(QIcon(ui::toQString((assetsDirectory() / "icons" / "NORV.png").string())));
}

void App::createWindowContent() {
    qApp->setStyleSheet(buttonStyle);

    QLabel* statusText = ui::wrappedText(QString());
    // No accessible name: a screen reader reads the line's own text.
    statusText->setObjectName("statusText");
    status().attach(statusText);
    QWidget* pageHost = screens().createPage(statusText);

    auto* root = new QWidget;
    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    auto* ribbonHost = new QWidget;
    ribbonHost->setObjectName("ribbonHost");
    ribbonHost->setStyleSheet("#ribbonHost { background-color: #FFFFFF; }");
    auto* ribbonLayout = new QVBoxLayout(ribbonHost);
    ribbonLayout->setContentsMargins(0, 0, 0, 0);
    screens().setRibbon(ui::tabletRibbon([this](std::string word) { requestTabletAction(std::move(word)); }));
    if (QMenuBar* ribbon = screens().ribbon()) {
        ribbonLayout->addWidget(ribbon);
        ribbon->hide();
    }
    rootLayout->addWidget(ribbonHost);
    rootLayout->addWidget(pageHost, 1);
    rootLayout->addWidget(createMainKeyboard());
    window()->setCentralWidget(root);
    screens().applyChrome();
}

void App::placeStartupWindow(QScreen* monitor) {
    const StartupGeometry geometry = startupGeometry(window(), monitor);
    diagnostics::log(startup::startupWindowLine(geometry));
    window()->showInMode(mode());
    window()->raise();
    window()->activateWindow();
    diagnostics::log(startup::windowActivated);
}

void App::applyWindowMode() {
    if (window()) window()->applyMode(mode());
}

bool App::closeGuard() {
    if (syncRunning()) return false;
    if (files_->operationRunning()) {
        // In the status line: a dialog now would take the place of the
        // operation's own result message.
        status().show(ui::toQString(operationWaitText));
        return false;
    }
    if (holdCloseForGps(context(), recordFlow, gps)) return false;
    // An open tablet record is finished (saved or discarded) before the window closes.
    if (tabletWorkspace && screens().current() == ScreenId::Tablet && tabletWorkspace->isEditing()) {
        if (!dialogOpen()) tabletWorkspace->requestLeave("exit");
        return false;
    }
    weather_->windowClosed();
    return true;
}

// FileRoom.
void App::showFiles() { return files_->showFiles(); }
ui::Detached App::fileOperation(FileOperation kind) { return files_->fileOperation(kind); }
ui::Detached App::exportPdfReport() { return files_->exportPdfReport(); }
ui::Detached App::clearRecords() { return files_->clearRecords(); }

// SyncRoom.
bool App::isSyncConfigured() const { return sync_->isSyncConfigured(); }
bool App::isSyncDisabled() const { return sync_->isSyncDisabled(); }
bool App::hasSyncServer() const { return sync_->hasSyncServer(); }
QCoro::Task<> App::authenticationDialog() { return sync_->authenticationDialog(); }
ui::Detached App::syncData() { return sync_->syncData(); }

// ConfigurationInstallFlow.
QCoro::Task<> App::installConfiguration() { return configurationInstall_->installConfiguration(); }

// WeatherActions.
void App::refreshWeather() { return weather_->refresh(); }
void App::showWeatherStatus() { return weather_->showStatus(); }
void App::resetAfterConfigurationInstall() { return weather_->reset(); }

}  // namespace pole
