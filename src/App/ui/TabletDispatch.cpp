#include "App/StartupRecords.h"
#include "App/TabletCommands.h"
#include "App/ui/ActionNotice.h"
#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "App/ui/TabletWorkspace.h"

#include <exception>
#include <utility>

namespace pole {

void App::requestTabletAction(std::string word) {
    // Nothing that fails here may reach the event loop.
    try {
        if (busy || dialogOpen) return;
        const ScreenId shown = screens.current();
        if (shown == ScreenId::Tablet && word == "records") return;
        if (shown == ScreenId::Timesheet && word == "timesheet") return;
        if (shown == ScreenId::Tablet && tabletWorkspace) {
            tabletWorkspace->requestLeave(std::move(word));
            return;
        }
        tabletCommand(std::move(word));
    } catch (...) {
        ui::reportUnhandledException(std::current_exception());
    }
}

void App::tabletCommand(std::string word) {
    if (busy || dialogOpen) return;
    if (word == "cycle-mode") {
        cycleMode();
    } else if (word == "records") {
        showTablet();
    } else if (word == "exit") {
        if (window) window->close();
    } else if (word == "pdf") {
        exportPdfReport();
    } else if (word == "settings") {
        tabletSettings();
    } else if (word == "clear") {
        clearRecords();
    } else if (const std::optional<int> kind = fileOperationKind(word)) {
        fileOperation(*kind);
    }
    // Operations of features this version does not have yet, one line each.
    else if (word == "sync") {
        showUnavailable(*this, ribbonCaption(word));
    } else if (word == "timesheet") {
        showUnavailable(*this, ribbonCaption(word));
    }
}

void App::cycleMode() {
    if (busy || dialogOpen) return;
    DeviceSettings changed = settings;
    changed.mode = nextMode(settings.mode);
    applySettings(changed);
    // A refused save has been reported; nothing else changes.
    if (settings.mode != changed.mode) return;
    if (database) current = modeSwitchRecord(*database, current);
    showHome();
}

}  // namespace pole
