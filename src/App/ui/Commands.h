#pragma once

#include <QCoro/QCoroTask>

#include <span>
#include <string>
#include <string_view>

class QWidget;

namespace pole {

class ScreenActions;
class ScreenNavigator;

// The word tables of the application: each word a command receives is one
// row naming what it runs. A new word is a new row.

// What a tablet word reaches: the screens, the actions, and the main
// window it may close (null until made).
struct TabletCommandContext {
    ScreenNavigator& navigator;
    ScreenActions& actions;
    QWidget* window = nullptr;
};

// A tablet word (the ribbon's and the mode button's). A file operation's
// word is a row of fileOperations() instead.
struct TabletCommand {
    std::string_view word;
    void (*run)(const TabletCommandContext& context, std::string_view word);
};
std::span<const TabletCommand> tabletCommands();
// The row of a tablet word or a file operation's word; null for another word.
using TabletHandler = void (*)(const TabletCommandContext& context, std::string_view word);
TabletHandler tabletHandler(std::string_view word);

// A settings page word. The handheld page's tiles and the settings window's
// share the table; a word of the window alone does nothing on the page.
struct SettingsCommand {
    std::string_view word;
    QCoro::Task<> (*run)(ScreenActions& actions, std::string word);
    bool windowOnly = false;
};
std::span<const SettingsCommand> settingsCommands();
// The row of a settings word, or null.
const SettingsCommand* settingsCommand(std::string_view word);

}  // namespace pole
