#include "App/FileOperations.h"
#include "App/StartupRecords.h"
#include "App/TabletCommands.h"
#include "App/ui/App.h"
#include "App/ui/Commands.h"
#include "App/ui/MainWindow.h"
#include "App/ui/TabletWorkspace.h"

#include <exception>
#include <utility>

namespace pole {

void App::requestTabletAction(std::string word) {
    // Nothing that fails here may reach the event loop.
    try {
        if (busy() || dialogOpen()) return;
        const ScreenId shown = screens().current();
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

namespace {

void startFileOperation(ScreenContext& context, std::string_view word) {
    if (const std::optional<FileOperation> operation = fileOperationFor(word))
        context.actions().fileOperation(*operation);
}

constexpr TabletCommand tabletWords[] = {
    {"cycle-mode", [](ScreenContext& context, std::string_view) { context.actions().cycleMode(); }},
    {"records", [](ScreenContext& context, std::string_view) { context.navigator().showTablet(); }},
    {"exit",
     [](ScreenContext& context, std::string_view) {
         if (context.window()) context.window()->close();
     }},
    {"pdf", [](ScreenContext& context, std::string_view) { context.actions().exportPdfReport(); }},
    {"settings", [](ScreenContext& context, std::string_view) { context.actions().tabletSettings(); }},
    {"clear", [](ScreenContext& context, std::string_view) { context.actions().clearRecords(); }},
    {"timesheet", [](ScreenContext& context, std::string_view) { context.navigator().showTimesheet(); }},
    {"sync", [](ScreenContext& context, std::string_view) { context.actions().syncData(); }},
};

}  // namespace

std::span<const TabletCommand> tabletCommands() {
    return tabletWords;
}

TabletHandler tabletHandler(std::string_view word) {
    for (const TabletCommand& row : tabletWords) {
        if (row.word == word) return row.run;
    }
    if (fileOperationFor(word)) return startFileOperation;
    return nullptr;
}

void App::tabletCommand(std::string word) {
    if (busy() || dialogOpen()) return;
    if (const TabletHandler run = tabletHandler(word)) run(context(), word);
}

void App::cycleMode() {
    if (busy() || dialogOpen()) return;
    DeviceSettings changed = settings();
    changed.mode = nextMode(settings().mode);
    applySettings(changed);
    // A refused save has been reported; nothing else changes.
    if (settings().mode != changed.mode) return;
    if (database()) setCurrent(modeSwitchRecord(*database(), current()));
    showHome();
}

}  // namespace pole
