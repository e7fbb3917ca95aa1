#pragma once

#include "App/ui/Commands.h"
#include "App/ui/SettingsWindowState.h"
#include "Configuration/DeviceSettings.h"
#include "UI/Detached.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <string>

namespace pole {

struct AppServices;
class BusyCount;
class Dialogs;
class OpenDatabase;
class ScreenHost;
class SettingsInForce;
class StatusLine;

// The settings: the settings page and its words, putting a change in force,
// the one-setting editor, Data Controls, the report layout, the tablet
// settings window and the GPS port scan and test. Everything runs on the UI
// thread.
class SettingsRoom {
public:
    // The shared state this room works with.
    struct Parts {
        const AppServices& services;
        Dialogs& dialogs;
        StatusLine& status;
        ScreenHost& screens;
        SettingsInForce& inForce;
        const OpenDatabase& database;
        BusyCount& busy;
    };

    // What the settings room asks of the other rooms.
    struct Calls {
        // What a settings change touches beyond the settings: the weather
        // refresh (GPS or advanced weather switched), the GPS warnings
        // already shown (location check or receiver changed), the ribbon's
        // sync items and the keyboard.
        std::function<void()> weatherChanged;
        std::function<void()> gpsWarningsStale;
        std::function<bool()> isSyncConfigured;
        std::function<bool()> isSyncDisabled;
        std::function<void()> applyKeyboardSetting;
        // BACK of the page, and where the settings window returns.
        std::function<void()> showHome;
        // The words run by another room.
        std::function<QCoro::Task<>()> installConfiguration;
        std::function<QCoro::Task<>()> authenticationDialog;
    };

    SettingsRoom(Parts parts, Calls calls);
    SettingsRoom(const SettingsRoom&) = delete;
    SettingsRoom& operator=(const SettingsRoom&) = delete;

    // The settings page; `inWindow` only for the tablet settings window.
    void showSettings(bool inWindow);
    // Shows the handheld settings page again with the settings in force,
    // when it is the screen shown.
    void refreshPage();
    // A change is saved to "settings.xml" and put in force; a failure is
    // reported in the status line and a message.
    void applySettings(DeviceSettings changed);

    // The settings page in a window of its own; the main window takes no
    // input while it is open. A word chosen there runs once it has closed,
    // then it opens again.
    Detached tabletSettings();

    // Whether the tablet settings window is open.
    bool windowOpen() const;
    // Forgets a word chosen in the settings window that has not run yet.
    void dropPendingAction();

private:
    // The port-scan dialog, which may store the chosen port and baud, and
    // the GPS test dialog.
    QCoro::Task<> gpsPortScan();
    QCoro::Task<> gpsTest();
    // Edits one setting ("inspector", "time-zone", "serial-port",
    // "gps-source") in a small dialog and applies it when saved.
    QCoro::Task<> editHandheldSetting(std::string key);
    // The report layout choice; each choice is applied at once.
    QCoro::Task<> reportLayoutDialog();
    // Runs a settings page's action word.
    void settingsAction(std::string word);
    // The switches of optional data capture, each saved when clicked.
    QCoro::Task<> dataControlsDialog();

    const Parts parts_;
    const Calls calls_;
    // What the page's and the window's words run.
    const SettingsWordCalls words_;
    SettingsWindowState window_;
};

}  // namespace pole
