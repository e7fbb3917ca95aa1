#pragma once

#include "App/FileOperations.h"
#include "UI/Detached.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <span>
#include <string>
#include <string_view>

class QWidget;

namespace pole {

// The word tables of the application: each word a command receives is one
// row naming what it runs. A new word is a new row.

// What a tablet word reaches: the screens and operations its rows start,
// and the main window it may close (null until made).
struct TabletCommandContext {
    // The layout switch, the tablet workspace and the timesheet.
    std::function<void()> cycleMode;
    std::function<void()> showTablet;
    std::function<void()> showTimesheet;
    // The file operations, the report PDF and clearing every record.
    std::function<Detached(FileOperation kind)> fileOperation;
    std::function<Detached()> exportPdfReport;
    std::function<Detached()> clearRecords;
    // The tablet settings window and one sync.
    std::function<Detached()> tabletSettings;
    std::function<Detached()> syncData;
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

// What a settings word runs: the settings dialogs, the configuration
// install and the sync login.
struct SettingsWordCalls {
    std::function<QCoro::Task<>(std::string key)> editHandheldSetting;
    std::function<QCoro::Task<>()> reportLayoutDialog;
    std::function<QCoro::Task<>()> dataControlsDialog;
    std::function<QCoro::Task<>()> installConfiguration;
    std::function<QCoro::Task<>()> gpsTest;
    std::function<QCoro::Task<>()> gpsPortScan;
    std::function<QCoro::Task<>()> authenticationDialog;
};

// A settings page word. The handheld page's tiles and the settings window's
// share the table; a word of the window alone does nothing on the page.
struct SettingsCommand {
    std::string_view word;
    QCoro::Task<> (*run)(const SettingsWordCalls& calls, std::string word);
    bool windowOnly = false;
};
std::span<const SettingsCommand> settingsCommands();
// The row of a settings word, or null.
const SettingsCommand* settingsCommand(std::string_view word);

}  // namespace pole
