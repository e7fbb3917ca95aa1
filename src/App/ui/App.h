#pragma once

#include "App/FileOperations.h"
#include "App/Mode.h"
#include "App/ui/AppFeatures.h"
#include "App/ui/AppServices.h"
#include "App/ui/ScreenContext.h"
#include "Configuration/DeviceSettings.h"
#include "Records/Database.h"
#include "Records/Inspection.h"
#include "UI/Detached.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/DialogPresenter.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPlainTextEdit;
class QScreen;
class QWidget;

namespace pole {

namespace ui {
class VirtualKeyboard;
}

class HomeRoom;
class InputRoom;
class MainWindow;
class TabletMode;

// The one application object of the field program. Its public part is the
// entry points of the screens and actions and the context every screen
// shares; the shared state (`ScreenContext`) and the features' state
// (`AppFeatures`) are private. Everything runs on the UI thread.
class App : public ScreenNavigator, public ScreenActions, private ScreenContext, private AppFeatures {
public:
    // The desktop's services unless others are given (tests).
    explicit App(AppServices services = AppServices::desktop());
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The launch steps, in order; the window is placed and shown last.
    void onLaunched();
    // Start-up data: the settings in force, the records, the current record
    // and the home screen. A failure is logged and shown in the status line
    // under the label "Ardvane"; start-up goes on.
    void loadData();

    // Main window.
    void createMainWindow();
    void createWindowContent();
    void placeStartupWindow(QScreen* monitor);
    void applyWindowMode();
    // True when the window may close now; otherwise the close is cancelled.
    bool closeGuard();

    // What every screen shares.
    ScreenContext& context() { return *this; }
    const ScreenContext& context() const { return *this; }
    // Where the application's own fire-and-forget actions report a failure.
    using ScreenContext::failureReporter;

    // Sync state read by the frame: a stored login, and the active
    // configuration's switch.
    bool isSyncConfigured() const override;
    bool isSyncDisabled() const override;
    // Whether a "sync.ini" is in force.
    bool hasSyncServer() const override;

    // Screens.
    // The settings page; `inWindow` only for the tablet settings window.
    void showSettings(bool inWindow) override;

    // Settings. A change is saved to "settings.xml" and put in force; a
    // failure is reported in the status line and a message.
    void applySettings(DeviceSettings changed) override;
    // Runs a settings page's action word.
    void settingsAction(std::string word);
    // The report layout choice; each choice is applied at once.
    QCoro::Task<> reportLayoutDialog() override;

    // Records.
    // Saves `current`; a failure is shown in the status line.
    bool saveCurrentInspection() override;
    // Asks, then deletes a saved record; parameters are copied into the frame.
    ui::Detached deleteRecord(std::int64_t id, std::string uuid, std::string poleNumber,
                              std::optional<std::int64_t> afterDeleteId) override;

    // Record entry, handheld layout: header, pole, custom fields, NOTES.
    // Each screen is rebuilt from `current` when it is shown.
    void showHeader() override;
    void showPole() override;
    // NEXT on the pole screen: the record check, then save and NOTES.
    ui::Detached checkRecord() override;
    // COPY PREV: the previous record's pole fields into the current one.
    ui::Detached copyPrevious() override;
    void showExtensionFields() override;
    void showDocumentation() override;

    // Header screen: CONTINUE is offered while the header passes (location
    // not required), an inspector is set and the time zone is supported;
    // the shown CONTINUE follows the rule when refreshed.
    bool headerValid() const override;
    void refreshHeaderContinue() override;
    // Weather (GPS and advanced weather data on). Started once with the
    // start-up data; the refresh runs every 10 seconds, on window
    // activation and when the header screen is built.
    void startWeather();
    void refreshWeather() override;
    // Handheld: the observed weather into the open record (saved) and the
    // header screen's weather line. Writes nothing while busy or syncing.
    void showWeatherStatus() override;

    // The construction codes of the pole screen, after whose save the pole
    // screen is shown again.
    ui::Detached editConstruction() override;

    // The decay calculator on the current record; its commit saves the
    // result and a new diagram bitmap into the record.
    ui::Detached editCalculator() override;
    // Settings actions "gps-scan" and "gps": the port-scan dialog, which may
    // store the chosen port and baud, and the GPS test dialog.
    QCoro::Task<> gpsPortScan() override;
    QCoro::Task<> gpsTest() override;
    // The inspection report PDF: asks layout, filter and file, then writes it
    // on a worker thread.
    ui::Detached exportPdfReport() override;
    // Every record, newest id first; drafts included.
    std::vector<Inspection> loadExportInspections();

    // NOTES and the screens it leads to (comment abbreviations, IMAGES, GPS),
    // the record's drawing, and completing the record.
    ui::Detached showCommentAbbreviations(QPointer<QPlainTextEdit> comments) override;
    void showImages() override;
    void showGpsScreen() override;
    ui::Detached completeInspection() override;
    // Stores the stroke text and the next drawing bitmap of the current
    // record; `drawing.saveFailed` tells how it went.
    void saveDrawing(const std::string& strokesText);
    // CLEAR on NOTES; may ask first.
    void clearDrawing() override;

    // The FILE screen (the tablet workspace in the tablet layout), clearing
    // every record and the media folder, and the file operations.
    void showFiles() override;
    ui::Detached clearRecords() override;
    ui::Detached fileOperation(FileOperation kind) override;

    // Configuration install, and the reset of the weather refresh after it.
    QCoro::Task<> installConfiguration() override;
    void resetAfterConfigurationInstall() override;

    // Settings dialogs and the tablet settings window.
    // Edits one setting ("inspector", "time-zone", "serial-port",
    // "gps-source") in a small dialog and applies it when saved.
    QCoro::Task<> editHandheldSetting(std::string key) override;
    // The switches of optional data capture, each saved when clicked.
    QCoro::Task<> dataControlsDialog() override;
    // The settings page in a window of its own; the main window takes no
    // input while it is open. A word chosen there runs once it has closed,
    // then it opens again.
    ui::Detached tabletSettings() override;
    // The sync login dialog; a login that succeeds names the inspector.
    QCoro::Task<> authenticationDialog() override;
    // One sync with the stored login (nothing without one, while busy, while
    // a dialog is open or while a sync runs); the application takes no other
    // action meanwhile. A failure is shown in one message and changes
    // nothing else; afterwards the current record and screen are made anew.
    ui::Detached syncData() override;

private:
    // Tests read and set the features' state through it.
    friend class AppTestAccess;

    // The home screen: the tablet layout's, else the handheld one (HomeRoom).
    void showHome(std::optional<std::int64_t> recordId = std::nullopt) override;
    std::unique_ptr<HomeRoom> home_;

    // Tablet and timesheet modes (TabletMode).
    void showTablet() override;
    void showTimesheet() override;
    void requestTabletAction(std::string word) override;
    void tabletCommand(std::string word) override;
    void cycleMode() override;
    std::unique_ptr<TabletMode> tablet_;

    // The keyboard and the numeric keypad (InputRoom).
    void applyKeyboardSetting() override;
    QCoro::Task<std::optional<QString>> numericDialog(const Inspection& record, std::string key, QString title,
                                                      std::shared_ptr<bool> estimate) override;
    std::unique_ptr<InputRoom> input_;
};

}  // namespace pole
