#include "App/ui/App.h"

#include "App/StartupLog.h"
#include "App/ui/GpsScreen.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
#include "App/ui/SettingsRoom.h"
#include "App/ui/TabletWorkspace.h"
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
    if (!services().environment.dataFolder.empty())
        config::setConfigurationFolders(services().environment.programFolder, services().environment.dataFolder);
    syncLogin.emplace(platform::ProtectedData(), sync::dataFolderLoginPlaces());
    SettingsRoom::Effects settingsEffects;
    settingsEffects.weatherChanged = [this] {
        weather.reset();
        weather.refresh();
    };
    settingsEffects.gpsWarningsStale = [this] { gps.gpsWarningsShown.clear(); };
    settingsRoom_ = std::make_unique<SettingsRoom>(context(), std::move(settingsEffects));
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
    if (fileOperations.working) {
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
    weather.windowClosed();
    return true;
}

bool App::isSyncConfigured() const {
    return syncLogin && syncLogin->isConfigured();
}

bool App::hasSyncServer() const {
    return syncLogin && syncLogin->hasServer();
}

bool App::isSyncDisabled() const {
    return config::isSyncDisabled();
}

// Settings room.
void App::showSettings(bool inWindow) { return settingsRoom_->showSettings(inWindow); }
void App::applySettings(DeviceSettings changed) { return settingsRoom_->applySettings(std::move(changed)); }
QCoro::Task<> App::editHandheldSetting(std::string key) { return settingsRoom_->editHandheldSetting(std::move(key)); }
QCoro::Task<> App::dataControlsDialog() { return settingsRoom_->dataControlsDialog(); }
QCoro::Task<> App::reportLayoutDialog() { return settingsRoom_->reportLayoutDialog(); }
ui::Detached App::tabletSettings() { return settingsRoom_->tabletSettings(); }
QCoro::Task<> App::gpsPortScan() { return settingsRoom_->gpsPortScan(); }
QCoro::Task<> App::gpsTest() { return settingsRoom_->gpsTest(); }

}  // namespace pole
