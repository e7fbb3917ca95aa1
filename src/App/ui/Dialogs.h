#pragma once

#include "App/ui/ScreenParts.h"
#include "UI/Detached.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/DialogPresenter.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <memory>

class QWidget;

namespace pole {

namespace ui {
class VirtualKeyboard;
}

class MainWindow;

// The main window and the dialogs it owns: one dialog at a time, shown over
// the window, with the on-screen keyboard of a handheld dialog that takes
// text, and the messages and confirmations built from them.
class Dialogs {
public:
    // `status` reports a dialog that could not be shown; `inForce` decides
    // the handheld fit and the dialog keyboard.
    Dialogs(StatusLine& status, const SettingsInForce& inForce);
    ~Dialogs();
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;

    // Shows `dialog` (owned by the main window) and gives its result; None
    // when another is open or when the dialog cannot be shown.
    QCoro::Task<ui::ContentDialogResult> showDialog(ui::ContentDialog& dialog);
    // The presenter as page objects receive it.
    ui::DialogPresenter presenter();
    QCoro::Task<> showMessage(QString title, QString text);
    Detached notify(QString title, QString text);
    // Shows the failure of an action nobody awaits: a message titled "Ardvane".
    FailureReporter failureReporter();
    // Replaces the dialog's buttons by a graphic confirm button (`icon`,
    // `caption`) and a graphic dismiss button under `content`; the flag is
    // set when the person confirms.
    std::shared_ptr<bool> graphicalConfirmation(ui::ContentDialog& dialog, QWidget* content,
                                                const std::filesystem::path& icon, const QString& caption,
                                                std::filesystem::path dismissIcon);
    void graphicalDismiss(ui::ContentDialog& dialog);
    // "keyboard-dismiss.svg" of the program folder.
    static std::filesystem::path keyboardDismissIcon();

    // Set while a dialog is shown.
    bool dialogOpen() const { return dialogOpen_; }

    // The main window; null until one is given.
    MainWindow* window() const { return window_.get(); }
    // Makes `window` the main window, the owner of every dialog; null
    // releases the one in use. What awaits a dialog that goes with the
    // window let go has gone on when this returns.
    void useWindow(std::unique_ptr<MainWindow> window);
    // The main keyboard; null until the window content exists.
    ui::VirtualKeyboard* keyboard() const;
    // Makes `keyboard` (a part of the window content) the main keyboard.
    void useKeyboard(ui::VirtualKeyboard* keyboard);

private:
    StatusLine& status_;
    const SettingsInForce& inForce_;
    std::unique_ptr<MainWindow> window_;
    QPointer<ui::VirtualKeyboard> keyboard_;
    bool dialogOpen_ = false;
};

// "dismiss.png" of the handheld settings-screen icons.
std::filesystem::path dismissIconPath();

}  // namespace pole
