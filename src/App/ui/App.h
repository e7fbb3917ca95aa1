#pragma once

#include "App/FileOperations.h"
#include "App/Mode.h"
#include "App/ui/AppServices.h"
#include "App/ui/RecordEntry.h"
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

class ConfigurationInstallFlow;
class FileRoom;
class HomeRoom;
class InputRoom;
class MainWindow;
class SettingsRoom;
class SyncRoom;
class TabletMode;
class WeatherActions;

// The one application object of the field program. Its public part is the
// launch, what shows the failures nobody else reports, and the entry points
// of the screens and actions; the shared state (`ScreenContext`) is a
// private member and each feature's state is its room's. Everything runs on
// the UI thread.
class App : public ScreenNavigator, public ScreenActions {
public:
    // The desktop's services unless others are given (tests).
    explicit App(AppServices services = AppServices::desktop());
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The launch steps, in order; the window is placed and shown last.
    void onLaunched();

    // Shows the failure of an action nobody awaits: a message titled "Ardvane".
    FailureReporter failureReporter();

private:
    // Start-up data: the settings in force, the records, the current record
    // and the home screen. A failure is logged and shown in the status line
    // under the label "Ardvane"; start-up goes on.
    void loadData();

    // Main window.
    void createMainWindow();
    void createWindowContent();
    void placeStartupWindow(QScreen* monitor);

    // True when the window may close now; otherwise the close is cancelled.
    bool closeGuard();

    // Made first: every room is handed it.
    ScreenContext context_;

    // The FILE screen and its operations: FileRoom.
    void showFiles() override;
    Detached fileOperation(FileOperation kind) override;
    Detached exportPdfReport() override;
    Detached clearRecords() override;
    std::unique_ptr<FileRoom> files_;

    // Sync and its login: SyncRoom.
    bool isSyncConfigured() const override;
    bool isSyncDisabled() const override;
    bool hasSyncServer() const override;
    QCoro::Task<> authenticationDialog() override;
    Detached syncData() override;
    std::unique_ptr<SyncRoom> sync_;

    // Installing a configuration package: ConfigurationInstallFlow.
    QCoro::Task<> installConfiguration() override;
    std::unique_ptr<ConfigurationInstallFlow> configurationInstall_;

    // The weather: WeatherActions.
    void refreshWeather() override;
    void showWeatherStatus() override;
    void resetAfterConfigurationInstall() override;
    std::unique_ptr<WeatherActions> weather_;
    // Record entry (RecordEntry): the handheld record flow.
    void showHeader() override;
    void showPole() override;
    void showExtensionFields() override;
    void showDocumentation() override;
    Detached showCommentAbbreviations(QPointer<QPlainTextEdit> comments) override;
    void showImages() override;
    void showGpsScreen() override;
    bool saveCurrentInspection() override;
    Detached deleteRecord(std::int64_t id, std::string uuid, std::string poleNumber,
                              std::optional<std::int64_t> afterDeleteId) override;
    Detached checkRecord() override;
    Detached copyPrevious() override;
    Detached completeInspection() override;
    Detached editConstruction() override;
    Detached editCalculator() override;
    void clearDrawing() override;
    bool headerValid() const override;
    RecordEntry records_;
    // Settings room.
    void showSettings(bool inWindow) override;
    void applySettings(DeviceSettings changed) override;
    QCoro::Task<> editHandheldSetting(std::string key) override;
    QCoro::Task<> dataControlsDialog() override;
    QCoro::Task<> reportLayoutDialog() override;
    Detached tabletSettings() override;
    QCoro::Task<> gpsPortScan() override;
    QCoro::Task<> gpsTest() override;
    std::unique_ptr<SettingsRoom> settingsRoom_;
    // The home screen: the tablet layout's, else the handheld one (HomeRoom).
    void showHome(std::optional<std::int64_t> recordId = std::nullopt) override;
    std::unique_ptr<HomeRoom> home_;

    // Tablet and timesheet modes (TabletMode).
    void showTablet() override;
    void showTimesheet() override;
    void requestTabletAction(std::string word) override;
    void cycleMode() override;
    std::unique_ptr<TabletMode> tablet_;

    // The keyboard and the numeric keypad (InputRoom).
    void applyKeyboardSetting() override;
    QCoro::Task<std::optional<QString>> numericDialog(const Inspection& record, std::string key, QString title,
                                                      std::shared_ptr<bool> estimate) override;
    std::unique_ptr<InputRoom> input_;
};

}  // namespace pole
