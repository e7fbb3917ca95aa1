#pragma once

#include "App/HandheldRecord.h"
#include "App/ui/AppServices.h"
#include "App/ui/Dialogs.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "UI/BusyHold.h"

#include <functional>
#include <string>

namespace pole {

// What the screen frame reads of sync.
struct SyncState {
    std::function<bool()> configured;
    std::function<bool()> disabled;
};

// What every room shares, each part its own object: the outside services,
// the window and its dialogs, the status line, the screen host, the
// settings in force, the open database, the owner of the handheld record,
// the busy state and whether a sync runs. A room receives the parts it
// uses; what it asks of another room comes through its own constructor.
class ScreenContext {
public:
    // `syncState` is what the screen frame shows of sync: a stored login,
    // and the active configuration's sync switch.
    ScreenContext(AppServices services, SyncState syncState);
    ~ScreenContext();
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;

    const AppServices& services() const { return services_; }
    Dialogs& dialogs() { return dialogs_; }
    StatusLine& status() { return status_; }
    // The screen shown and the page it is built in.
    ScreenHost& screens() { return screens_; }
    SettingsInForce& inForce() { return inForce_; }
    OpenDatabase& openDatabase() { return database_; }
    // The record the screens work on, the one writer of it and of its saves.
    HandheldRecord& record() { return record_; }
    // Busy while any hold it gave lives.
    BusyCount& busyState() { return busy_; }
    SyncRun& syncRun() { return sync_; }

private:
    // A save's outcome on the status line; a failure on HOME in a dialog too.
    class StatusReport final : public SaveReport {
    public:
        StatusReport(StatusLine& status, ScreenHost& screens, Dialogs& dialogs)
            : status_(status), screens_(screens), dialogs_(dialogs) {}
        void saved(const std::string& text) override;
        void failed(const std::string& reason) override;

    private:
        StatusLine& status_;
        ScreenHost& screens_;
        Dialogs& dialogs_;
    };

    const AppServices services_;
    StatusLine status_;
    SettingsInForce inForce_;
    // Released after the screens, before the settings the dialogs read.
    Dialogs dialogs_{status_, inForce_};
    OpenDatabase database_;
    BusyCount busy_;
    SyncRun sync_;
    StatusReport report_{status_, screens_, dialogs_};
    HandheldRecord record_{[this] { return database_.get(); }, report_};
    // Released first.
    ScreenHost screens_;
};

}  // namespace pole
