#pragma once

#include <QCoro/QCoroTask>

#include <functional>

namespace pole {

struct AppServices;
class BusyCount;
class Dialogs;
class OpenDatabase;
class SettingsInForce;

// What the rest of the application does after a configuration is installed.
struct InstallFollowUps {
    // The installed settings are in force: warnings shown under the old ones
    // may show again.
    std::function<void()> settingsReplaced;
    // The layout changed: a settings word waiting for the settings window is
    // dropped.
    std::function<void()> layoutChanged;
    // The tablet settings window is open; it stays in front of the screens.
    std::function<bool()> settingsWindowOpen;
    // The weather refresh starts anew; the keyboard follows the installed
    // settings.
    std::function<void()> resetWeather;
    std::function<void()> applyKeyboardSetting;
    // The home of the layout in force, once the install is reported.
    std::function<void()> showHome;
};

// Installing a configuration package ("NORV.cfg") chosen by the crew: read
// from a private copy, confirmed, installed, and the running program brought
// up to it.
class ConfigurationInstallFlow {
public:
    // The shared state this flow works with.
    struct Parts {
        const AppServices& services;
        Dialogs& dialogs;
        SettingsInForce& inForce;
        const OpenDatabase& database;
        BusyCount& busy;
    };

    ConfigurationInstallFlow(Parts parts, InstallFollowUps followUps);
    ConfigurationInstallFlow(const ConfigurationInstallFlow&) = delete;
    ConfigurationInstallFlow& operator=(const ConfigurationInstallFlow&) = delete;

    // Nothing while busy or while a dialog is open.
    QCoro::Task<> installConfiguration();
    // True while the package is read or installed on a worker: the window
    // does not close meanwhile, so an install is never cut off.
    bool working() const { return working_; }

private:
    const Parts parts_;
    InstallFollowUps followUps_;
    bool working_ = false;
};

}  // namespace pole
