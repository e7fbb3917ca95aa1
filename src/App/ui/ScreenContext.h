#pragma once

#include "App/Mode.h"
#include "App/ui/AppServices.h"
#include "App/ui/ScreenHost.h"
#include "Configuration/DeviceSettings.h"
#include "Records/Database.h"
#include "Records/Inspection.h"
#include "UI/Detached.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/DialogPresenter.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <memory>
#include <string_view>

class QLabel;
class QWidget;

namespace pole {

namespace ui {
class VirtualKeyboard;
}

class App;
class MainWindow;

// The status line under every screen, the one way to write it. The screen
// frame decides whether it is shown; `show` also shows it where it is hidden.
class StatusLine {
public:
    // Makes `line` the label written; null until the window content exists.
    void attach(QLabel* line);
    QLabel* label() const;

    // Puts the text in the line and shows the line.
    void show(const QString& text);
    // Puts the text in the line and leaves it shown or hidden as it is.
    void write(const QString& text);
    void setVisible(bool visible);

private:
    QPointer<QLabel> line_;
};

// What every screen shares, handed to each screen when it is made: the
// entry points of the other screens and actions (`app`), the outside
// services, the window and its dialog presenter, the status line and
// keyboard, the settings in force and their mode, the database, the
// current record, the guard flags and the screen host. A screen reaches
// nothing else of the application; the state of one feature is handed to
// the screens of that feature on their own.
class ScreenContext {
public:
    ScreenContext(App& app, AppServices services);
    ~ScreenContext();
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;

    // Dialog presenter: shows one dialog at a time; None when another is
    // open or when the dialog cannot be shown.
    QCoro::Task<ui::ContentDialogResult> showDialog(ui::ContentDialog& dialog);
    // The presenter as page objects receive it.
    ui::DialogPresenter presenter();
    QCoro::Task<> showMessage(QString title, QString text);
    ui::Detached notify(QString title, QString text);
    // Shows the failure of an action nobody awaits: a message titled "Ardvane".
    ui::FailureReporter failureReporter();
    std::shared_ptr<bool> graphicalConfirmation(ui::ContentDialog& dialog, QWidget* content,
                                                const std::filesystem::path& icon, const QString& caption,
                                                std::filesystem::path dismissIcon);
    void graphicalDismiss(ui::ContentDialog& dialog);
    // "keyboard-dismiss.svg" of the program folder.
    static std::filesystem::path keyboardDismissIcon();

    // The entry points of the screens and actions.
    App& app;
    const AppServices services;
    // The window tree is null until created.
    std::unique_ptr<MainWindow> window;
    StatusLine status;
    QPointer<ui::VirtualKeyboard> keyboard;
    DeviceSettings settings;
    Mode mode = Mode::Handheld;
    std::unique_ptr<Database> database;
    // The record the screens work on; its id is 0 until it is saved.
    Inspection current;
    // Guards: work in progress, a sync running, a dialog open.
    bool busy = false;
    bool syncRunning = false;
    bool dialogOpen = false;
    // The screen shown and the page it is built in; released first.
    ScreenHost screens{*this};
};

// "dismiss.png" of the handheld settings-screen icons.
std::filesystem::path dismissIconPath();

}  // namespace pole
