#include "App/ui/SettingsRoom.h"

#include "App/ui/Commands.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/SettingsPage.h"
#include "Configuration/Folders.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QMetaObject>

#include <utility>

namespace pole {
namespace {

QCoro::Task<> editSetting(ScreenActions& actions, std::string word) {
    return actions.editHandheldSetting(std::move(word));
}

// Each operation reports its own failures.
const SettingsCommand settingsWords[] = {
    {"inspector", editSetting},
    {"time-zone", editSetting},
    {"serial-port", editSetting},
    {"gps-source", editSetting, true},
    {"layout", [](ScreenActions& actions, std::string) { return actions.reportLayoutDialog(); }},
    {"data", [](ScreenActions& actions, std::string) { return actions.dataControlsDialog(); }},
    {"config", [](ScreenActions& actions, std::string) { return actions.installConfiguration(); }},
    {"gps", [](ScreenActions& actions, std::string) { return actions.gpsTest(); }},
    {"gps-scan", [](ScreenActions& actions, std::string) { return actions.gpsPortScan(); }},
    {"authentication", [](ScreenActions& actions, std::string) { return actions.authenticationDialog(); }},
};

Detached start(const SettingsCommand& command, ScreenActions& actions, std::string word) {
    co_await command.run(actions, std::move(word));
}

}  // namespace

std::span<const SettingsCommand> settingsCommands() {
    return settingsWords;
}

const SettingsCommand* settingsCommand(std::string_view word) {
    for (const SettingsCommand& row : settingsCommands()) {
        if (row.word == word) return &row;
    }
    return nullptr;
}

SettingsRoom::SettingsRoom(ScreenContext& context, Effects effects)
    : context_(context), effects_(std::move(effects)) {}

bool SettingsRoom::windowOpen() const {
    return !window_.window.isNull();
}

void SettingsRoom::dropPendingAction() {
    window_.pendingAction.clear();
}

void SettingsRoom::showSettings(bool inWindow) {
    ScreenHost& screens = context_.screens();
    ui::SettingsPage& page = screens.enter<ui::SettingsPage>(
        screens.content(), context_.settings(), [this](DeviceSettings changed) { applySettings(std::move(changed)); },
        [this](std::string word) { settingsAction(std::move(word)); },
        [this] {
            if (window_.window) {
                window_.pendingAction.clear();
                window_.window->close();
            } else {
                context_.navigator().showHome();
            }
        },
        assetsDirectory());
    page.render(inWindow);
}

void SettingsRoom::refreshPage() {
    // Rebuilt once the handler that asked has returned.
    if (!context_.window()) return;
    QMetaObject::invokeMethod(
        context_.window(),
        [this] {
            if (context_.screens().current() == ScreenId::Settings && context_.settings().mode == "Handheld")
                showSettings(false);
        },
        Qt::QueuedConnection);
}

void SettingsRoom::settingsAction(std::string word) {
    if (word == "refresh") {
        refreshPage();
        return;
    }
    if (window_.window) {
        window_.pendingAction = std::move(word);
        window_.window->close();
        return;
    }
    const SettingsCommand* command = settingsCommand(word);
    if (command && !command->windowOnly) start(*command, context_.actions(), std::move(word));
}

void SettingsRoom::applySettings(DeviceSettings changed) {
    changed.mode = normalizeMode(changed);
    if (!changed.gpsEnabled) changed.advancedWeatherData = false;
    try {
        changed.save(settingsPath());
        const DeviceSettings& live = context_.settings();
        if (context_.database()) context_.database()->setRecordDefaults(changed.inspector, changed.timeZone);

        const bool gpsSwitched = changed.gpsEnabled != live.gpsEnabled;
        const bool locationCheck = gpsSwitched || changed.checkGpsCadastral != live.checkGpsCadastral;
        const bool receiver = changed.gpsAdvancedMode != live.gpsAdvancedMode ||
                              changed.gpsComPort != live.gpsComPort || changed.gpsBaudRate != live.gpsBaudRate;
        const bool weatherChanged = gpsSwitched || changed.advancedWeatherData != live.advancedWeatherData;

        context_.useSettings(std::move(changed));
        if (weatherChanged && effects_.weatherChanged) effects_.weatherChanged();
        ui::updateRibbon(context_.screens().ribbon(), context_.screens().current(),
                         context_.actions().isSyncConfigured(), context_.actions().isSyncDisabled());
        if (context_.database()) context_.database()->setGpsEnabled(context_.settings().gpsEnabled);
        if ((locationCheck || receiver) && effects_.gpsWarningsStale) effects_.gpsWarningsStale();
        context_.actions().applyKeyboardSetting();
        context_.status().write(
            QStringLiteral("Settings saved to settings.xml. New records will use this inspector and time zone."));
    } catch (const std::exception& error) {
        const QString reason = ui::toQString(error.what());
        context_.status().write(QStringLiteral("Settings were not saved: ") + reason);
        context_.notify(QStringLiteral("Settings were not saved"), reason);
    }
}

}  // namespace pole
