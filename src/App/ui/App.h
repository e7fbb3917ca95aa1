#pragma once

#include "Configuration/DeviceSettings.h"
#include "Records/Database.h"
#include "Records/Inspection.h"
#include "UI/Detached.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/DialogPresenter.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QMenuBar;
class QScreen;
class QScrollArea;
class QTimer;
class QWidget;

namespace pole {

struct Inspection;
namespace ui {
class VirtualKeyboard;
}

class MainWindow;
class WindowProportions;

// The one application object of the field program: the main window and its
// permanent elements, the live settings, the screen state and the guard
// flags that keep actions from overlapping. Everything runs on the UI thread.
class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The launch steps, in order; the window is placed and shown last.
    void onLaunched();
    // Start-up data: the settings in force, with the mode normalised. A
    // failure is logged and shown in the status line under the label
    // "Ardvane"; start-up goes on.
    void loadData();

    // Main window.
    void createMainWindow();
    void createWindowContent();
    void placeStartupWindow(QScreen* monitor);
    void applyWindowMode();
    // True when the window may close now; otherwise the close is cancelled.
    bool closeGuard();

    // Screen frame and switching.
    void screenFrame(const QString& label);
    void beginScreen();
    void applyChrome();
    void addText(const QString& text);

    // Dialog presenter: shows one dialog at a time; None when another is
    // open or when the dialog cannot be shown.
    QCoro::Task<ui::ContentDialogResult> showDialog(ui::ContentDialog& dialog);
    // The presenter as page objects receive it.
    ui::DialogPresenter presenter();

    // Messages.
    QCoro::Task<> showMessage(QString title, QString text);
    ui::Detached notify(QString title, QString text);
    std::shared_ptr<bool> graphicalConfirmation(ui::ContentDialog& dialog, QWidget* content,
                                                const std::filesystem::path& icon, const QString& caption,
                                                std::filesystem::path dismissIcon);
    void graphicalDismiss(ui::ContentDialog& dialog);

    // Sync state read by the frame: a stored login, and the active
    // configuration's switch.
    bool isSyncConfigured() const;
    bool isSyncDisabled() const;

    // Window tree (null until created).
    std::unique_ptr<MainWindow> window;
    QPointer<QWidget> content;
    QPointer<QScrollArea> scroller;
    QPointer<QWidget> page;
    QPointer<QWidget> pageHost;
    QPointer<QMenuBar> ribbon;
    std::unique_ptr<WindowProportions> proportions;
    std::string appliedMode;
    QPointer<QLabel> statusText;
    QPointer<QWidget> homeFill;
    QPointer<QWidget> headerContinue;
    QPointer<QWidget> integrityFlyout;
    QPointer<QTimer> integrityTimer;

    bool closeAfterGps = false;
    std::map<std::int64_t, std::string> gpsWarningsShown;
    std::string integrityText = "Unavailable";
    DeviceSettings settings;
    std::string screen;
    std::string brandWarning;
    std::string circumferenceWarning;
    bool drawingSaveFailed = false;
    bool largerBrush = false;
    bool busy = false;
    bool syncRunning = false;
    bool signedOut = false;
    bool dialogOpen = false;
    QPointer<QWidget> settingsWindow;
    std::string pendingSettingsAction;
    QPointer<QLabel> weatherText;

    // Records and the home screen. `current` is the record the screens work
    // on; its id is 0 until it is saved.
    std::unique_ptr<Database> database;
    Inspection current;
    // The home screen, or the tablet workspace in the tablet layout; shows
    // the card of `recordId`, else of the current record.
    void showHome(std::optional<std::int64_t> recordId = std::nullopt);
    QWidget* homeGraphic(const std::string& imageFile, const QString& caption, std::function<void()> action,
                         const QString& label, bool enabled, bool large);
    QWidget* homeIntegrityIndicator();
    QWidget* handheldIcon();
    QWidget* recordSummary(const Inspection* record, std::optional<std::int64_t> afterDeleteId);
    void startInspection();
    void editRecord(std::optional<std::int64_t> recordId);
    bool saveCurrentInspection();
    // Asks, then deletes a saved record; parameters are copied into the frame.
    ui::Detached deleteRecord(std::int64_t id, std::string uuid, std::string poleNumber,
                              std::optional<std::int64_t> afterDeleteId);
    // Input and configuration install: the main on-screen keyboard, the
    // numeric keypad, the install flow and the weather refresh state that
    // an install resets.
    QPointer<ui::VirtualKeyboard> keyboard;
    // "keyboard-dismiss.svg" of the program folder.
    static std::filesystem::path keyboardDismissIcon();
    // Builds the main keyboard watching the page; returns its root to place.
    QWidget* createMainKeyboard();
    // On only with the keyboard setting in the handheld mode; else hidden.
    void applyKeyboardSetting();
    QCoro::Task<std::optional<QString>> numericDialog(const Inspection& record, std::string key, QString title,
                                                      std::shared_ptr<bool> estimate);
    QCoro::Task<std::optional<QString>> hoursDialog(std::string hours, QString title);
    QCoro::Task<> installConfiguration();
    void resetAfterConfigurationInstall();
    std::uint64_t weatherGeneration = 0;
    std::shared_ptr<std::atomic<bool>> weatherStop;
    bool weatherPositionRemembered = false;
    std::optional<std::chrono::steady_clock::time_point> weatherRetryAfter;
    std::string weatherAdvisoryShown;
};

// "dismiss.png" of the handheld settings-screen icons.
std::filesystem::path dismissIconPath();

}  // namespace pole
