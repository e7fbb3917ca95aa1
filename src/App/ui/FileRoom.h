#pragma once

#include "App/FileOperations.h"
#include "Records/Inspection.h"
#include "UI/Detached.h"

#include <functional>
#include <vector>

namespace pole {

struct AppServices;
class BusyCount;
class Dialogs;
class HandheldRecord;
class OpenDatabase;
class ScreenHost;
class SettingsInForce;
class StatusLine;

// What the file room asks of the other rooms.
struct FileCalls {
    // Every record and the media folder were cleared: what the other rooms
    // kept of the old records goes.
    std::function<void()> cleared;
    // The home of the layout in force, the tablet workspace (FILE in the
    // tablet layout) and the timesheet.
    std::function<void()> showHome;
    std::function<void()> showTablet;
    std::function<void()> showTimesheet;
    // SYNC on the FILE screen.
    std::function<Detached()> syncData;
    std::function<bool()> isSyncDisabled;
    std::function<bool()> isSyncConfigured;
    std::function<bool()> hasSyncServer;
};

// The FILE screen and what it starts: the file operations (backup, restore
// and the exports), the inspection report PDF and clearing every record.
// Each operation checks its own guards; afterwards the FILE screen or the
// home screen is shown anew, whichever it started from.
class FileRoom {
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

    FileRoom(Parts parts, FileCalls calls);
    FileRoom(const FileRoom&) = delete;
    FileRoom& operator=(const FileRoom&) = delete;

    // The FILE screen (the tablet workspace in the tablet layout).
    void showFiles();
    Detached fileOperation(FileOperation kind);
    // The inspection report PDF: asks layout, filter and file, then writes it
    // on a worker thread.
    Detached exportPdfReport();
    // Asks, then clears every record and the media folder.
    Detached clearRecords();

    // A file operation's work is running on a worker thread; the window does
    // not close meanwhile, since the work uses the open database.
    bool operationRunning() const { return state_.working; }

private:
    // Every record, newest id first; drafts included.
    std::vector<Inspection> loadExportInspections();

    const Parts parts_;
    const FileCalls calls_;
    FileOperationState state_;
};

}  // namespace pole
