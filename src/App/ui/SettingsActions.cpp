#include "App/ui/ActionNotice.h"
#include "App/ui/App.h"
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

// Starts the configuration install; its failures are its own to report.
ui::Detached startInstall(App& app) {
    co_await app.installConfiguration();
}

// The GPS dialogs report their own failures.
ui::Detached startGpsTest(App& app) {
    co_await app.gpsTest();
}

ui::Detached startGpsScan(App& app) {
    co_await app.gpsPortScan();
}

// The dialogs of the settings words report their own failures.
ui::Detached startReportLayout(App& app) {
    co_await app.reportLayoutDialog();
}

ui::Detached startSettingEditor(App& app, std::string key) {
    co_await app.editHandheldSetting(std::move(key));
}

ui::Detached startDataControls(App& app) {
    co_await app.dataControlsDialog();
}

}  // namespace

void App::showSettings(bool inWindow) {
    ui::SettingsPage& page = screens.enter<ui::SettingsPage>(
        screens.content(), settings, [this](DeviceSettings changed) { applySettings(std::move(changed)); },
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
        if (window) {
            QMetaObject::invokeMethod(
                window.get(),
                [this] {
                    if (screens.current() == ScreenId::Settings && settings.mode == "Handheld") showSettings(false);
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
    if (word == "inspector" || word == "time-zone" || word == "serial-port") {
        startSettingEditor(*this, std::move(word));
    } else if (word == "layout") {
        startReportLayout(*this);
    } else if (word == "data") {
        startDataControls(*this);
    } else if (word == "config") {
        startInstall(*this);
    } else if (word == "gps") {
        startGpsTest(*this);
    } else if (word == "gps-scan") {
        startGpsScan(*this);
    }
    // Operations of features this version does not have yet, one line each.
    else if (word == "authentication") {
        showUnavailable(*this, "Authentication");
    }
}

void App::applySettings(DeviceSettings changed) {
    changed.mode = normalizeMode(changed);
    if (!changed.gpsEnabled) changed.advancedWeatherData = false;
    try {
        changed.save(settingsPath());
        if (database) database->setRecordDefaults(changed.inspector, changed.timeZone);

        const bool gpsSwitched = changed.gpsEnabled != settings.gpsEnabled;
        const bool locationCheck = gpsSwitched || changed.checkGpsCadastral != settings.checkGpsCadastral;
        const bool receiver = changed.gpsAdvancedMode != settings.gpsAdvancedMode ||
                              changed.gpsComPort != settings.gpsComPort || changed.gpsBaudRate != settings.gpsBaudRate;
        const bool weatherChanged = gpsSwitched || changed.advancedWeatherData != settings.advancedWeatherData;

        useSettings(std::move(changed));
        if (weatherChanged) weather.reset();
        ui::updateRibbon(screens.ribbon(), screens.current(), isSyncConfigured(), isSyncDisabled());
        if (database) database->gpsEnabled = settings.gpsEnabled;
        if (locationCheck || receiver) gps.gpsWarningsShown.clear();
        applyKeyboardSetting();
        if (statusText) {
            statusText->setText(
                QStringLiteral("Settings saved to settings.xml. New records will use this inspector and time zone."));
        }
    } catch (const std::exception& error) {
        const QString reason = ui::toQString(error.what());
        if (statusText) statusText->setText(QStringLiteral("Settings were not saved: ") + reason);
        notify(QStringLiteral("Settings were not saved"), reason);
    }
}

}  // namespace pole
