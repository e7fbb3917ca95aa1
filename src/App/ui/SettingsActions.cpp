#include "App/ui/App.h"
#include "App/ui/Commands.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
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

ui::Detached start(const SettingsCommand& command, ScreenActions& actions, std::string word) {
    co_await command.run(actions, std::move(word));
}

}  // namespace

std::span<const SettingsCommand> settingsCommands() {
    return settingsWords;
}

const SettingsCommand* settingsCommand(std::string_view word) {
    for (const SettingsCommand& row : settingsWords) {
        if (row.word == word) return &row;
    }
    return nullptr;
}

void App::showSettings(bool inWindow) {
    ui::SettingsPage& page = screens().enter<ui::SettingsPage>(
        screens().content(), settings(), [this](DeviceSettings changed) { applySettings(std::move(changed)); },
        [this](std::string word) { settingsAction(std::move(word)); },
        [this] {
            if (settingsWindow.window) {
                settingsWindow.pendingAction.clear();
                settingsWindow.window->close();
            } else {
                showHome();
            }
        },
        assetsDirectory());
    page.render(inWindow);
}

void App::settingsAction(std::string word) {
    if (word == "refresh") {
        // Rebuilt once the handler that sent the word has returned.
        if (window()) {
            QMetaObject::invokeMethod(
                window(),
                [this] {
                    if (screens().current() == ScreenId::Settings && settings().mode == "Handheld") showSettings(false);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    if (settingsWindow.window) {
        settingsWindow.pendingAction = std::move(word);
        settingsWindow.window->close();
        return;
    }
    const SettingsCommand* command = settingsCommand(word);
    if (command && !command->windowOnly) start(*command, actions(), std::move(word));
}

void App::applySettings(DeviceSettings changed) {
    changed.mode = normalizeMode(changed);
    if (!changed.gpsEnabled) changed.advancedWeatherData = false;
    try {
        changed.save(settingsPath());
        if (database()) database()->setRecordDefaults(changed.inspector, changed.timeZone);

        const bool gpsSwitched = changed.gpsEnabled != settings().gpsEnabled;
        const bool locationCheck = gpsSwitched || changed.checkGpsCadastral != settings().checkGpsCadastral;
        const bool receiver = changed.gpsAdvancedMode != settings().gpsAdvancedMode ||
                              changed.gpsComPort != settings().gpsComPort ||
                              changed.gpsBaudRate != settings().gpsBaudRate;
        const bool weatherChanged = gpsSwitched || changed.advancedWeatherData != settings().advancedWeatherData;

        useSettings(std::move(changed));
        if (weatherChanged) {
            weather.reset();
            weather.refresh();
        }
        ui::updateRibbon(screens().ribbon(), screens().current(), isSyncConfigured(), isSyncDisabled());
        if (database()) database()->setGpsEnabled(settings().gpsEnabled);
        if (locationCheck || receiver) gps.gpsWarningsShown.clear();
        applyKeyboardSetting();
        status().write(
            QStringLiteral("Settings saved to settings.xml. New records will use this inspector and time zone."));
    } catch (const std::exception& error) {
        const QString reason = ui::toQString(error.what());
        status().write(QStringLiteral("Settings were not saved: ") + reason);
        notify(QStringLiteral("Settings were not saved"), reason);
    }
}

}  // namespace pole
