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

SettingsRoom::SettingsRoom(ScreenContext& context, Calls calls)
    : context_(context),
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
    ScreenHost& screens = context_.screens();
    ui::SettingsPage& page = screens.enter<ui::SettingsPage>(
        screens.content(), context_.settings(), [this](DeviceSettings changed) { applySettings(std::move(changed)); },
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
    if (command && !command->windowOnly) start(*command, words_, std::move(word));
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
        if (weatherChanged && calls_.weatherChanged) calls_.weatherChanged();
        ui::updateRibbon(context_.screens().ribbon(), context_.screens().current(), calls_.isSyncConfigured(),
                         calls_.isSyncDisabled());
        if (context_.database()) context_.database()->setGpsEnabled(context_.settings().gpsEnabled);
        if ((locationCheck || receiver) && calls_.gpsWarningsStale) calls_.gpsWarningsStale();
        calls_.applyKeyboardSetting();
        context_.status().write(
            QStringLiteral("Settings saved to settings.xml. New records will use this inspector and time zone."));
    } catch (const std::exception& error) {
        const QString reason = ui::toQString(error.what());
        context_.status().write(QStringLiteral("Settings were not saved: ") + reason);
        context_.notify(QStringLiteral("Settings were not saved"), reason);
    }
}

}  // namespace pole
