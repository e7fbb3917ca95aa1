/*
 * Shows the application's dialogs one at a time over the main window. Messages, notices and the
 * presenter all go through showDialog, which holds the open flag for the whole wait, hides the
 * main keyboard, fits the dialog to the handheld and writes a failure to the status line. The
 * graphical helpers replace the text buttons with image buttons before a dialog is shown; they do
 * not show it themselves.
 */
#include "App/ui/Dialogs.h"

#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "UI/FlagScope.h"
#include "UI/ui/DialogKeyboard.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/VisualTree.h"
#include "UI/ui/Widgets.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace pole {

std::filesystem::path dismissIconPath() {
    return assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized" / "dismiss.png";
}

Dialogs::Dialogs(StatusLine& status, const SettingsInForce& inForce) : status_(status), inForce_(inForce) {}

Dialogs::~Dialogs() = default;

ui::VirtualKeyboard* Dialogs::keyboard() const {
    return keyboard_;
}

void Dialogs::useWindow(std::unique_ptr<MainWindow> window) {
    // Read before the old window is let go, because destroying it may already end the dialog and
    // clear the flag.
    const bool awaited = dialogOpen_;
    window_ = std::move(window);
    // A dialog open in the window let go went with it, and what awaits it
    // resumes from the event loop: it does so now, while the rooms it works
    // for still exist.
    if (awaited) QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
}

void Dialogs::useKeyboard(ui::VirtualKeyboard* keyboard) {
    keyboard_ = keyboard;
}

std::filesystem::path Dialogs::keyboardDismissIcon() {
    return assetsDirectory() / "keyboard-dismiss.svg";
}

// A second dialog is turned away at once with None, and a failure gives None too, so callers
// should act only on the result they want. The dialog must have the main window as its parent and
// must live until the wait ends.
QCoro::Task<ui::ContentDialogResult> Dialogs::showDialog(ui::ContentDialog& dialog) {
    if (dialogOpen_) co_return ui::ContentDialogResult::None;
    if (keyboard_) keyboard_->hide();
    ui::ContentDialogResult result = ui::ContentDialogResult::None;
    QString failure;
    QPointer<ui::VirtualKeyboard> dialogKeyboard;
    {
        // The flag falls at the end of this block, before the caller resumes, so the caller can
        // open its next dialog straight away.
        FlagScope open(dialogOpen_);
        try {
            // Dialogs belong to the main window, as their owner and modal parent.
            if (!window_ || dialog.parentWidget() != window_.get()) {
                throw std::runtime_error("The dialog has no owner window.");
            }
            // The dialog gets its own keyboard only on the handheld, with the setting on and a
            // text box in its content. It is added before the size is worked out below.
            if (inForce_.settings().virtualKeyboardEnabled && inForce_.mode() == Mode::Handheld && ui::containsTextBox(dialog.content())) {
                const int height = window_->centralWidget() ? window_->centralWidget()->height() : window_->height();
                dialogKeyboard = ui::addDialogKeyboard(dialog, height, keyboardDismissIcon());
            }
            // On the handheld a dialog is never wider than the window: its texts wrap instead.
            if (inForce_.mode() == Mode::Handheld) {
                // A limit the dialog set for itself stays.
                if (dialog.maximumWidth() == QWIDGETSIZE_MAX)
                    dialog.setMaximumWidth(std::max(dialog.minimumWidth(), window_->width()));
                // With a limit of 480, a size hint of 620 is cut to 480, while a hint of 300 stays
                // 300.
                const int width = std::min(dialog.sizeHint().width(), dialog.maximumWidth());
                // The hint's height belongs to the hint's width, so the height is asked for again
                // at the width really used. Qt answers -1 when the height does not depend on the
                // width, and the hint's height then serves.
                const int wrapped = dialog.heightForWidth(width);
                const int height = wrapped >= 0 ? wrapped : dialog.sizeHint().height();
                // The minimum hint wins over a smaller result: 200 against a minimum of 240 gives
                // 240.
                dialog.resize(width, std::max(height, dialog.minimumSizeHint().height()));
            }
            result = co_await ui::showContentDialog(dialog);
        } catch (const std::exception& error) {
            failure = ui::toQString(error.what());
        }
    }
    // The pointer is null if no keyboard was added or if it has already gone with the dialog.
    if (dialogKeyboard) dialogKeyboard->root()->deleteLater();
    // A null string stands for no failure. The text is written after the flag has fallen and the
    // wait is over.
    if (!failure.isNull()) status_.write(QStringLiteral("Dialog unavailable: ") + failure);
    co_return result;
}

ui::DialogPresenter Dialogs::presenter() {
    // The presenter keeps a pointer to this object, so it must not be used after the object is
    // gone.
    return [this](ui::ContentDialog& dialog) { return showDialog(dialog); };
}

QCoro::Task<> Dialogs::showMessage(QString title, QString text) {
    ui::ScopedDialog dialog(window_.get());
    dialog->setTitle(title);
    dialog->setContent(ui::wrappedText(text));
    dialog->setCloseButtonText(QStringLiteral("Dismiss"));
    // The title is compared as text, so the caller's wording must match exactly for the image
    // button to appear. The content must be set before this, since graphicalDismiss moves it into
    // a new panel.
    if (inForce_.mode() == Mode::Handheld && title == QStringLiteral("Sync did not finish")) graphicalDismiss(*dialog);
    co_await showDialog(*dialog);
}

// Shows a message without making the caller wait. While another dialog is open nothing appears,
// because showDialog turns it away.
Detached Dialogs::notify(QString title, QString text) {
    co_await showMessage(std::move(title), std::move(text));
}

FailureReporter Dialogs::failureReporter() {
    return [this](const std::string& message) { notify(QStringLiteral("Ardvane"), ui::toQString(message)); };
}

// Both buttons close the dialog by rejecting it, so the dialog's result cannot tell them apart;
// the returned flag does. Read it after showDialog returns. The click handler shares ownership, so
// the flag outlives the dialog.
std::shared_ptr<bool> Dialogs::graphicalConfirmation(ui::ContentDialog& dialog, QWidget* content,
                                                 const std::filesystem::path& icon, const QString& caption,
                                                 std::filesystem::path dismissIcon) {
    dialog.setPrimaryButtonText(QString());
    dialog.setCloseButtonText(QString());
    auto confirmed = std::make_shared<bool>(false);
    QPointer<ui::ContentDialog> weak(&dialog);

    ui::GraphicButton* confirm = ui::graphicButton(icon, caption, 80);
    QObject::connect(confirm, &QPushButton::clicked, confirm, [weak, confirmed] {
        if (!weak) return;
        *confirmed = true;
        // The flag is set before the dialog is rejected, because closing lets the waiting caller
        // go on and read it.
        weak->reject();
    });
    if (dismissIcon.empty()) dismissIcon = dismissIconPath();
    ui::GraphicButton* dismiss = ui::graphicButton(dismissIcon, QStringLiteral("Dismiss without continuing"), 80);
    QObject::connect(dismiss, &QPushButton::clicked, dismiss, [weak] {
        if (weak) weak->reject();
    });
    QWidget* pair = ui::stackPanel(0, Qt::Horizontal);
    ui::append(pair, confirm);
    ui::append(pair, dismiss);
    QWidget* row = ui::columns(pair, {1, 1}, 8);
    // ui::columns has to take the two buttons first, as deleting `pair` would delete any children
    // it still had.
    delete pair;
    ui::append(content, row);
    dialog.setContent(content);
    // A stray Space dismisses rather than confirms.
    dialog.setInitialFocus(dismiss);
    return confirmed;
}

void Dialogs::graphicalDismiss(ui::ContentDialog& dialog) {
    // The content is taken out first so that it can be placed above the new button and is not lost
    // when setContent is called below. A dialog without content gets a panel with the button
    // alone.
    QWidget* former = dialog.takeContent();
    dialog.setCloseButtonText(QString());
    QWidget* panel = ui::stackPanel(12);
    if (former) {
        QWidget* holder = ui::stackPanel(0);
        ui::append(holder, former);
        ui::append(panel, holder);
    }
    QPointer<ui::ContentDialog> weak(&dialog);
    ui::GraphicButton* dismiss = ui::graphicButton(dismissIconPath(), QStringLiteral("Dismiss"), 80);
    QObject::connect(dismiss, &QPushButton::clicked, dismiss, [weak] {
        if (weak) weak->reject();
    });
    ui::append(panel, dismiss);
    dialog.setContent(panel);
}

}  // namespace pole
