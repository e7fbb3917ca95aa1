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

// The one application object of the field program. It makes the rooms and
// hands each the parts of the shared state (`ScreenContext`) it uses and
// what it asks of the others; the shared state and the rooms are private.
// Everything runs on the UI thread.
class App {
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
    std::unique_ptr<FileRoom> files_;
    std::unique_ptr<SyncRoom> sync_;
    std::unique_ptr<ConfigurationInstallFlow> configurationInstall_;
    std::unique_ptr<WeatherActions> weather_;
    RecordEntry records_;
    std::unique_ptr<SettingsRoom> settingsRoom_;
    std::unique_ptr<HomeRoom> home_;
    std::unique_ptr<TabletMode> tablet_;
    std::unique_ptr<InputRoom> input_;
};

}  // namespace pole
