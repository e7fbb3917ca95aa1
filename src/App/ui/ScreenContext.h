#pragma once

#include "App/HandheldRecord.h"
#include "App/Mode.h"
#include "App/ui/AppServices.h"
#include "App/ui/ScreenHost.h"
#include "Configuration/DeviceSettings.h"
#include "Records/Database.h"
#include "Records/Inspection.h"
#include "UI/BusyHold.h"
#include "UI/Detached.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/DialogPresenter.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

class QLabel;
class QWidget;

namespace pole {

namespace ui {
class VirtualKeyboard;
struct PhotoHost;
}

class MainWindow;

// The status line under every screen, the one way to write it. The screen
// frame decides whether it is shown; `show` also shows it where it is hidden.
class StatusLine {
public:
    // Makes `line` the label written; null until the window content exists.
    void attach(QLabel* line);

    // Puts the text in the line and shows the line.
    void show(const QString& text);
    // Puts the text in the line and leaves it shown or hidden as it is.
    void write(const QString& text);
    void setVisible(bool visible);

private:
    QPointer<QLabel> line_;
};

// What the screen frame reads of sync.
struct SyncState {
    std::function<bool()> configured;
    std::function<bool()> disabled;
};

// What every room shares: the outside services, the window and its dialog
// presenter, the status line and keyboard, the settings in force and their
// mode, the database, the owner of the current record, the guard flags and
// the screen host. What a room asks of another comes through the room's own
// constructor; a screen gets only the calls it makes.
class ScreenContext {
public:
    // `syncState` is what the screen frame shows of sync: a stored login,
    // and the active configuration's sync switch.
    ScreenContext(AppServices services, SyncState syncState);
    ~ScreenContext();
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;

    // Dialog presenter: shows one dialog at a time; None when another is
    // open or when the dialog cannot be shown.
    QCoro::Task<ui::ContentDialogResult> showDialog(ui::ContentDialog& dialog);
    // The presenter as page objects receive it.
    ui::DialogPresenter presenter();
    QCoro::Task<> showMessage(QString title, QString text);
    Detached notify(QString title, QString text);
    // Shows the failure of an action nobody awaits: a message titled "Ardvane".
    FailureReporter failureReporter();
    std::shared_ptr<bool> graphicalConfirmation(ui::ContentDialog& dialog, QWidget* content,
                                                const std::filesystem::path& icon, const QString& caption,
                                                std::filesystem::path dismissIcon);
    void graphicalDismiss(ui::ContentDialog& dialog);
    // "keyboard-dismiss.svg" of the program folder.
    static std::filesystem::path keyboardDismissIcon();

    const AppServices& services() const { return services_; }

    // The main window; null until one is given.
    MainWindow* window() const { return window_.get(); }
    // Makes `window` the main window, the owner of every dialog; null
    // releases the one in use. What awaits a dialog that goes with the
    // window let go has gone on when this returns.
    void useWindow(std::unique_ptr<MainWindow> window);
    // Makes `keyboard` (a part of the window content) the main keyboard.
    void useKeyboard(ui::VirtualKeyboard* keyboard);
    StatusLine& status() { return status_; }
    // The main keyboard; null until the window content exists.
    ui::VirtualKeyboard* keyboard() const;
    // The screen shown and the page it is built in.
    ScreenHost& screens() { return screens_; }

    // The settings in force and the layout of their mode.
    const DeviceSettings& settings() const { return settings_; }
    Mode mode() const { return mode_; }
    // Puts the settings in force; the layout follows their mode, normalised
    // ("Handheld", else the tablet layout).
    void useSettings(DeviceSettings loaded);

    // The open database; null when none could be opened.
    Database* database() const { return database_.get(); }
    // Replaces the open database (closed first).
    void useDatabase(std::unique_ptr<Database> opened);

    // The record the screens work on; its id is 0 until it is saved.
    const Inspection& current() const { return record_.record(); }
    // Its owner, the one writer of it and of its saves.
    HandheldRecord& record() { return record_; }
    // Makes `record` the one the screens work on.
    void setCurrent(Inspection record);

    // Guards: work in progress, a sync running, a dialog open (set while
    // showDialog shows one).
    bool busy() const { return busy_.busy(); }
    // Busy while the hold lives (and while any other does).
    BusyHold holdBusy() { return busy_.hold(); }
    bool syncRunning() const { return syncRunning_; }
    void setSyncRunning(bool running) { syncRunning_ = running; }
    bool dialogOpen() const { return dialogOpen_; }

private:
    // A save's outcome on the status line; a failure on HOME in a dialog too.
    class StatusReport final : public SaveReport {
    public:
        explicit StatusReport(ScreenContext& context) : context_(context) {}
        void saved(const std::string& text) override;
        void failed(const std::string& reason) override;

    private:
        ScreenContext& context_;
    };

    const AppServices services_;
    std::unique_ptr<MainWindow> window_;
    StatusLine status_;
    QPointer<ui::VirtualKeyboard> keyboard_;
    DeviceSettings settings_;
    Mode mode_ = Mode::Handheld;
    std::unique_ptr<Database> database_;
    StatusReport report_{*this};
    HandheldRecord record_{[this] { return database_.get(); }, report_};
    BusyCount busy_;
    bool syncRunning_ = false;
    bool dialogOpen_ = false;
    // Released first.
    ScreenHost screens_;
};

// "dismiss.png" of the handheld settings-screen icons.
std::filesystem::path dismissIconPath();

}  // namespace pole
