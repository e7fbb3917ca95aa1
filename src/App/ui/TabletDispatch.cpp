#include "App/FileOperations.h"
#include "App/TabletCommands.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/Commands.h"
#include "App/ui/MainWindow.h"

#include <utility>

namespace pole {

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

}  // namespace pole
