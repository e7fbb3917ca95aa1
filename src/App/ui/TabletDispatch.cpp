#include "App/FileOperations.h"
#include "App/TabletCommands.h"
#include "App/ui/ScreenEntries.h"
#include "App/ui/Commands.h"

#include <QWidget>

#include <optional>

namespace pole {

namespace {

void startFileOperation(const TabletCommandContext& context, std::string_view word) {
    if (const std::optional<FileOperation> operation = fileOperationFor(word)) context.actions.fileOperation(*operation);
}

constexpr TabletCommand tabletWords[] = {
    {"cycle-mode", [](const TabletCommandContext& context, std::string_view) { context.actions.cycleMode(); }},
    {"records", [](const TabletCommandContext& context, std::string_view) { context.navigator.showTablet(); }},
    {"exit",
     [](const TabletCommandContext& context, std::string_view) {
         if (context.window) context.window->close();
     }},
    {"pdf", [](const TabletCommandContext& context, std::string_view) { context.actions.exportPdfReport(); }},
    {"settings", [](const TabletCommandContext& context, std::string_view) { context.actions.tabletSettings(); }},
    {"clear", [](const TabletCommandContext& context, std::string_view) { context.actions.clearRecords(); }},
    {"timesheet", [](const TabletCommandContext& context, std::string_view) { context.navigator.showTimesheet(); }},
    {"sync", [](const TabletCommandContext& context, std::string_view) { context.actions.syncData(); }},
};

}  // namespace

std::span<const TabletCommand> tabletCommands() {
    return tabletWords;
}

TabletHandler tabletHandler(std::string_view word) {
    for (const TabletCommand& row : tabletCommands()) {
        if (row.word == word) return row.run;
    }
    if (fileOperationFor(word)) return startFileOperation;
    return nullptr;
}

}  // namespace pole
