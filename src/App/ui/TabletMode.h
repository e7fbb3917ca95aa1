#pragma once

#include "App/FileOperations.h"
#include "Configuration/DeviceSettings.h"
#include "UI/Detached.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pole {

struct AppServices;
class BusyCount;
class Dialogs;
class HandheldRecord;
class HomeRoom;
class OpenDatabase;
class ScreenHost;
class SettingsInForce;
class StatusLine;

namespace ui {
class TabletWorkspace;
}

// What the tablet layout's words and the layout switch ask of the other
// rooms.
struct TabletCalls {
    // Saves a settings change and puts it in force.
    std::function<void(DeviceSettings changed)> applySettings;
    std::function<Detached(FileOperation kind)> fileOperation;
    std::function<Detached()> exportPdfReport;
    std::function<Detached()> clearRecords;
    std::function<Detached()> tabletSettings;
    std::function<Detached()> syncData;
};

// The home screen of the layout in force, the tablet layout's page and the
// commands of its ribbon, and the timesheet screens of both layouts. The
// page is made on the first visit to the tablet screen and kept across
// screens while the layout stays the tablet one.
class TabletMode {
public:
    // The shared state this room works with.
    struct Parts {
        const AppServices& services;
        Dialogs& dialogs;
        StatusLine& status;
        ScreenHost& screens;
        const SettingsInForce& inForce;
        const OpenDatabase& database;
        HandheldRecord& record;
        BusyCount& busy;
    };

    // The handheld home screen and the tablet layout's page without a
    // database come from `home`.
    TabletMode(Parts parts, HomeRoom& home, TabletCalls calls);
    ~TabletMode();
    TabletMode(const TabletMode&) = delete;
    TabletMode& operator=(const TabletMode&) = delete;

    // The tablet workspace screen; makes the workspace when there is none.
    void showTablet();
    // The home of the layout in force, in a window framed for it: the
    // tablet screen, whose home page (no database open) shows the card of
    // `recordId`, else of the current record; in the handheld layout the
    // home screen, and the tablet workspace is let go.
    void showHome(std::optional<std::int64_t> recordId);
    // The timesheet of the layout in force; nothing while busy or while a
    // dialog is open. A page that cannot load is reported and home shown.
    void showTimesheet();

    // The gate drops a word while busy or while a dialog is open, and on
    // the tablet screen lets the workspace's leave request pass it on; the
    // dispatcher runs the word's operation.
    void requestTabletAction(std::string word);

    // The page kept across screens; null when none is made.
    ui::TabletWorkspace* workspace() const { return workspace_.get(); }
    // Lets the page go; the next tablet screen makes a new one on the
    // records as they are then.
    void releaseWorkspace();
    // A record open on the tablet screen is finished (saved or discarded)
    // before the window closes: asks the page to leave with "exit" and
    // returns true while the close has to wait.
    bool holdClose();

private:
    // Switches between the handheld and tablet layouts and saves the mode,
    // once what the handheld record holds unsaved is stored or dropped.
    Detached cycleMode();

    void tabletCommand(std::string word);
    // A word from the page: nothing while busy or while a dialog is open;
    // otherwise the page's record becomes the current one and the word goes
    // to the dispatcher.
    void workspaceCommand(std::string word);

    const Parts parts_;
    HomeRoom& home_;
    const TabletCalls calls_;
    std::shared_ptr<ui::TabletWorkspace> workspace_;
};

}  // namespace pole
