#include "App/ui/SettingsRoom.h"

#include "App/ui/Commands.h"
#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "App/ui/SettingsPage.h"
#include "Configuration/Folders.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QMetaObject>

#include <utility>

namespace pole {
namespace {

QCoro::Task<> editSetting(const SettingsWordCalls& calls, std::string word) {
    return calls.editHandheldSetting(std::move(word));
}

// Each operation reports its own failures.
const SettingsCommand settingsWords[] = {
    {"inspector", editSetting},
    {"time-zone", editSetting},
    {"serial-port", editSetting},
    {"gps-source", editSetting, true},
    {"layout", [](const SettingsWordCalls& calls, std::string) { return calls.reportLayoutDialog(); }},
    {"data", [](const SettingsWordCalls& calls, std::string) { return calls.dataControlsDialog(); }},
    {"config", [](const SettingsWordCalls& calls, std::string) { return calls.installConfiguration(); }},
    {"gps", [](const SettingsWordCalls& calls, std::string) { return calls.gpsTest(); }},
    {"gps-scan", [](const SettingsWordCalls& calls, std::string) { return calls.gpsPortScan(); }},
    {"authentication", [](const SettingsWordCalls& calls, std::string) { return calls.authenticationDialog(); }},
};

// `calls` is the room's own, which outlives the operation.
Detached start(const SettingsCommand& command, const SettingsWordCalls& calls, std::string word) {
    co_await command.run(calls, std::move(word));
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

SettingsRoom::SettingsRoom(Parts parts, Calls calls)
    : parts_(parts),
      calls_(std::move(calls)),
      words_{.editHandheldSetting = [this](std::string key) { return editHandheldSetting(std::move(key)); },
             .reportLayoutDialog = [this] { return reportLayoutDialog(); },
             .dataControlsDialog = [this] { return dataControlsDialog(); },
             .installConfiguration = calls_.installConfiguration,
             .gpsTest = [this] { return gpsTest(); },
             .gpsPortScan = [this] { return gpsPortScan(); },
             .authenticationDialog = calls_.authenticationDialog} {}

bool SettingsRoom::windowOpen() const {
    return !window_.window.isNull();
}

void SettingsRoom::dropPendingAction() {
    window_.pendingAction.clear();
}

void SettingsRoom::showSettings(bool inWindow) {
    ScreenHost& screens = parts_.screens;
    ui::SettingsPage& page = screens.enter<ui::SettingsPage>(
        screens.content(), parts_.inForce.settings(),
        [this](DeviceSettings changed) { applySettings(std::move(changed)); },
        [this](std::string word) { settingsAction(std::move(word)); },
        [this] {
            if (window_.window) {
                window_.pendingAction.clear();
                window_.window->close();
            } else {
                calls_.showHome();
            }
        },
        assetsDirectory());
    page.render(inWindow);
}

void SettingsRoom::refreshPage() {
    // Rebuilt once the handler that asked has returned.
    if (!parts_.dialogs.window()) return;
    QMetaObject::invokeMethod(
        parts_.dialogs.window(),
        [this] {
            if (parts_.screens.current() == ScreenId::Settings && parts_.inForce.settings().mode == "Handheld")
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
    if (command && !command->windowOnly) start(*command, words_, std::move(word));
}

void SettingsRoom::applySettings(DeviceSettings changed) {
    changed.mode = normalizeMode(changed);
    if (!changed.gpsEnabled) changed.advancedWeatherData = false;
    try {
        changed.save(settingsPath());
        const DeviceSettings& live = parts_.inForce.settings();
        if (parts_.database.get()) parts_.database.get()->setRecordDefaults(changed.inspector, changed.timeZone);

        const bool gpsSwitched = changed.gpsEnabled != live.gpsEnabled;
        const bool locationCheck = gpsSwitched || changed.checkGpsCadastral != live.checkGpsCadastral;
        const bool receiver = changed.gpsAdvancedMode != live.gpsAdvancedMode ||
                              changed.gpsComPort != live.gpsComPort || changed.gpsBaudRate != live.gpsBaudRate;
        const bool weatherChanged = gpsSwitched || changed.advancedWeatherData != live.advancedWeatherData;

        parts_.inForce.use(std::move(changed));
        if (weatherChanged && calls_.weatherChanged) calls_.weatherChanged();
        ui::updateRibbon(parts_.screens.ribbon(), parts_.screens.current(), calls_.isSyncConfigured(),
                         calls_.isSyncDisabled());
        if (parts_.database.get()) parts_.database.get()->setGpsEnabled(parts_.inForce.settings().gpsEnabled);
        if ((locationCheck || receiver) && calls_.gpsWarningsStale) calls_.gpsWarningsStale();
        calls_.applyKeyboardSetting();
        parts_.status.write(
            QStringLiteral("Settings saved to settings.xml. New records will use this inspector and time zone."));
    } catch (const std::exception& error) {
        const QString reason = ui::toQString(error.what());
        parts_.status.write(QStringLiteral("Settings were not saved: ") + reason);
        parts_.dialogs.notify(QStringLiteral("Settings were not saved"), reason);
    }
}

}  // namespace pole
