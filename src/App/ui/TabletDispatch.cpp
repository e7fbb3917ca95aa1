/*
 * Turns a command word into the function that runs it. tabletHandler() searches the table first,
 * then the file operations, and gives null for a word neither knows. The handlers hold no state
 * and reach the application through the context they are passed.
 */
#include "App/FileOperations.h"
#include "App/TabletCommands.h"
#include "App/ui/Commands.h"

#include <QWidget>

#include <optional>

namespace pole {

namespace {

// A handler is a plain function that carries no word of its own, so the operation is looked up
// again here from the word passed in.
void startFileOperation(const TabletCommandContext& context, std::string_view word) {
    if (const std::optional<FileOperation> operation = fileOperationFor(word)) context.fileOperation(*operation);
}

constexpr TabletCommand tabletWords[] = {
    {"cycle-mode", [](const TabletCommandContext& context, std::string_view) { context.cycleMode(); }},
    {"records", [](const TabletCommandContext& context, std::string_view) { context.showTablet(); }},
    {"exit",
     [](const TabletCommandContext& context, std::string_view) {
         if (context.window) context.window->close();
     }},
    {"pdf", [](const TabletCommandContext& context, std::string_view) { context.exportPdfReport(); }},
    {"settings", [](const TabletCommandContext& context, std::string_view) { context.tabletSettings(); }},
    {"clear", [](const TabletCommandContext& context, std::string_view) { context.clearRecords(); }},
    {"timesheet", [](const TabletCommandContext& context, std::string_view) { context.showTimesheet(); }},
    {"sync", [](const TabletCommandContext& context, std::string_view) { context.syncData(); }},
};

}  // namespace

std::span<const TabletCommand> tabletCommands() {
    return tabletWords;
}

TabletHandler tabletHandler(std::string_view word) {
    for (const TabletCommand& row : tabletCommands()) {
        if (row.word == word) return row.run;
    }
    // Reached only when no row matched, so a table row wins over a file operation of the same
    // word.
    if (fileOperationFor(word)) return startFileOperation;
    return nullptr;
}

}  // namespace pole
