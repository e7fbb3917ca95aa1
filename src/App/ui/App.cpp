#include "App/ui/App.h"

#include "App/StartupLog.h"
#include "App/ui/GpsScreen.h"
#include "App/ui/HomeRoom.h"
#include "App/ui/InputRoom.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
#include "App/ui/TabletMode.h"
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
    syncLogin.emplace(platform::ProtectedData(), sync::dataFolderLoginPlaces());
    gpsActions.applySettings = [this](DeviceSettings changed) { applySettings(std::move(changed)); };
    gpsActions.showSettings = [this] { showSettings(false); };
    home_ = std::make_unique<HomeRoom>(context());
    tablet_ = std::make_unique<TabletMode>(context(), *home_);
    input_ = std::make_unique<InputRoom>(context());
    diagnostics::log(startup::applicationConstructed);
}

App::~App() {
    screens().leave();
    tablet_->releaseWorkspace();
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
    keyboard_ = input_->createMainKeyboard();
    applyKeyboardSetting();
    rootLayout->addWidget(keyboard()->root());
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

void App::showHome(std::optional<std::int64_t> recordId) {
    applyWindowMode();
    if (mode() == Mode::Tablet) return tablet_->showHome(recordId);
    // The handheld layout has no tablet workspace.
    tablet_->releaseWorkspace();
    home_->showHome(recordId);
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
    if (tablet_->holdClose()) return false;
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

// Tablet and timesheet modes (TabletMode).
void App::showTablet() { tablet_->showTablet(); }
void App::showTimesheet() { tablet_->showTimesheet(); }
void App::requestTabletAction(std::string word) { tablet_->requestTabletAction(std::move(word)); }
void App::tabletCommand(std::string word) { tablet_->tabletCommand(std::move(word)); }
void App::cycleMode() { tablet_->cycleMode(); }

// The keyboard and the numeric keypad (InputRoom).
void App::applyKeyboardSetting() { input_->applyKeyboardSetting(); }
QCoro::Task<std::optional<QString>> App::numericDialog(const Inspection& record, std::string key, QString title,
                                                       std::shared_ptr<bool>) {
    return input_->numericDialog(record, std::move(key), std::move(title));
}

}  // namespace pole
