#pragma once

#include "App/HandheldRecord.h"
#include "App/Mode.h"
#include "App/ui/AppServices.h"
#include "App/ui/Dialogs.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "Configuration/DeviceSettings.h"
#include "Records/Database.h"
#include "Records/Inspection.h"
#include "UI/BusyHold.h"
#include "UI/Detached.h"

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

// What the screen frame reads of sync.
struct SyncState {
    std::function<bool()> configured;
    std::function<bool()> disabled;
};

// What every room shares, each part its own object: the outside services,
// the window and its dialogs, the status line, the screen host, the
// settings in force, the open database, the owner of the handheld record,
// the busy state and whether a sync runs. A room receives the parts it
// uses; what it asks of another room comes through its own constructor.
class ScreenContext {
public:
    // `syncState` is what the screen frame shows of sync: a stored login,
    // and the active configuration's sync switch.
    ScreenContext(AppServices services, SyncState syncState);
    ~ScreenContext();
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;

    const AppServices& services() const { return services_; }
    Dialogs& dialogs() { return dialogs_; }
    StatusLine& status() { return status_; }
    // The screen shown and the page it is built in.
    ScreenHost& screens() { return screens_; }
    SettingsInForce& inForce() { return inForce_; }
    OpenDatabase& openDatabase() { return database_; }
    // The record the screens work on, the one writer of it and of its saves.
    HandheldRecord& record() { return record_; }
    // Busy while any hold it gave lives.
    BusyCount& busyState() { return busy_; }
    SyncRun& syncRun() { return sync_; }

    // Being replaced by the parts above.
    QCoro::Task<ui::ContentDialogResult> showDialog(ui::ContentDialog& dialog) { return dialogs_.showDialog(dialog); }
    ui::DialogPresenter presenter() { return dialogs_.presenter(); }
    QCoro::Task<> showMessage(QString title, QString text) {
        return dialogs_.showMessage(std::move(title), std::move(text));
    }
    Detached notify(QString title, QString text) { return dialogs_.notify(std::move(title), std::move(text)); }
    FailureReporter failureReporter() { return dialogs_.failureReporter(); }
    std::shared_ptr<bool> graphicalConfirmation(ui::ContentDialog& dialog, QWidget* content,
                                                const std::filesystem::path& icon, const QString& caption,
                                                std::filesystem::path dismissIcon) {
        return dialogs_.graphicalConfirmation(dialog, content, icon, caption, std::move(dismissIcon));
    }
    MainWindow* window() const { return dialogs_.window(); }
    void useWindow(std::unique_ptr<MainWindow> window) { dialogs_.useWindow(std::move(window)); }
    void useKeyboard(ui::VirtualKeyboard* keyboard) { dialogs_.useKeyboard(keyboard); }
    ui::VirtualKeyboard* keyboard() const { return dialogs_.keyboard(); }
    const DeviceSettings& settings() const { return inForce_.settings(); }
    Mode mode() const { return inForce_.mode(); }
    void useSettings(DeviceSettings loaded) { inForce_.use(std::move(loaded)); }
    Database* database() const { return database_.get(); }
    void useDatabase(std::unique_ptr<Database> opened) { database_.use(std::move(opened)); }
    const Inspection& current() const { return record_.record(); }
    void setCurrent(Inspection record) { record_.replace(std::move(record)); }
    bool busy() const { return busy_.busy(); }
    BusyHold holdBusy() { return busy_.hold(); }
    bool syncRunning() const { return sync_.running(); }
    bool dialogOpen() const { return dialogs_.dialogOpen(); }

private:
    // A save's outcome on the status line; a failure on HOME in a dialog too.
    class StatusReport final : public SaveReport {
    public:
        StatusReport(StatusLine& status, ScreenHost& screens, Dialogs& dialogs)
            : status_(status), screens_(screens), dialogs_(dialogs) {}
        void saved(const std::string& text) override;
        void failed(const std::string& reason) override;

    private:
        StatusLine& status_;
        ScreenHost& screens_;
        Dialogs& dialogs_;
    };

    const AppServices services_;
    StatusLine status_;
    SettingsInForce inForce_;
    // Released after the screens, before the settings the dialogs read.
    Dialogs dialogs_{status_, inForce_};
    OpenDatabase database_;
    BusyCount busy_;
    SyncRun sync_;
    StatusReport report_{status_, screens_, dialogs_};
    HandheldRecord record_{[this] { return database_.get(); }, report_};
    // Released first.
    ScreenHost screens_;
};

}  // namespace pole
