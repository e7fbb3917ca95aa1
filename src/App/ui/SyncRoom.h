#pragma once

#include "Configuration/DeviceSettings.h"
#include "Sync/SyncLogin.h"
#include "UI/Detached.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace pole {

struct AppServices;
class BusyCount;
class Dialogs;
class HandheldRecord;
class OpenDatabase;
class ScreenHost;
class SettingsInForce;
class SyncRun;

// What the rest of the application does when a sync or a login has
// changed things under it.
struct SyncFollowUps {
    // A sync may have cleared and replaced the records: what the screens
    // kept of the old ones goes.
    std::function<void()> recordsReplaced;
    // A login names the inspector: the change is saved and put in force,
    // then the settings page shows it anew.
    std::function<void(DeviceSettings changed)> applySettings;
    std::function<void()> inspectorNamed;
    // Where a sync ends: the FILE screen when it started there, else the
    // home of the layout in force.
    std::function<void()> showFiles;
    std::function<void()> showHome;
};

// Sync and its login: the stored login of the data folder in force, the
// sync login dialog and one sync with the stored login.
class SyncRoom {
public:
    // The shared state this room works with.
    struct Parts {
        const AppServices& services;
        Dialogs& dialogs;
        ScreenHost& screens;
        const SettingsInForce& inForce;
        const OpenDatabase& database;
        HandheldRecord& record;
        BusyCount& busy;
        SyncRun& sync;
    };

    // Made once the data folder in force is known.
    SyncRoom(Parts parts, SyncFollowUps followUps);
    SyncRoom(const SyncRoom&) = delete;
    SyncRoom& operator=(const SyncRoom&) = delete;

    // A stored login, and the active configuration's switch.
    bool isSyncConfigured() const;
    bool isSyncDisabled() const;
    // Whether a "sync.ini" is in force.
    bool hasSyncServer() const;

    // The sync login dialog; a login that succeeds names the inspector.
    QCoro::Task<> authenticationDialog();
    // One sync with the stored login (nothing without one, while busy, while
    // a dialog is open or while a sync runs); the application takes no other
    // action meanwhile. A failure is shown in one message and changes
    // nothing else; afterwards the current record and screen are made anew.
    Detached syncData();

private:
    void updateRibbon();

    const Parts parts_;
    SyncFollowUps followUps_;
    sync::StoredLogin login_;
};

}  // namespace pole
