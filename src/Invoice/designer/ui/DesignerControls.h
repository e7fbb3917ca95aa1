#pragma once

#include "UI/Detached.h"
#include "UI/ui/DialogPresenter.h"
#include "UI/ui/ScopedDialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QWidget;

namespace pole {
class InvoiceStore;
}

namespace pole::ui {

class ContentDialog;

// The buttons and dialogs the designer's screens share. A button does
// nothing while the designer is busy or gone and shows a failure of its
// action in the message dialog; dialogs take the designer's look, belong to
// its window and go through its presenter. Each running dialog holds the
// designer (`hold`), so it outlives the editor's reference. UI thread only.
class DesignerControls {
public:
    // The least height of a control a finger must hit.
    static constexpr int touchHeight = 48;

    enum class Color : std::uint32_t { Plain = 0, Blue = 1, Green = 2, Red = 3 };

    // `hold` answers a strong reference to the designer (null once it is
    // gone); `busy` tells when its buttons wait.
    DesignerControls(QWidget* host, QWidget* ownerWindow, DialogPresenter presenter,
                     std::function<std::shared_ptr<const void>()> hold, std::function<bool()> busy);

    QPushButton* action(const QString& text, std::function<void()> onClick, Color color);
    // A row of buttons sharing the panel's width.
    static void buttonRow(QWidget* panel, std::vector<QPushButton*> buttons);
    // A dialog of the designer's window, at most the window's width less 24
    // (200 at least); its primary button is green.
    ScopedDialog<> styleDialog(const QString& title);
    // The same size limits and accent for a dialog made elsewhere.
    void style(ContentDialog& dialog) const;
    // Puts the content into a dialog made by styleDialog, at most the
    // window's width less 64 wide (240 to 1120).
    static void setDialogContent(ContentDialog& dialog, QWidget* content);
    QWidget* dialogOwner() const;
    const DialogPresenter& presenter() const { return presenter_; }

    std::shared_ptr<const void> hold() const { return hold_(); }
    // The message dialog.
    Detached message(QString text);
    FailureReporter failureReporter();
    // The name prompt: refuses what templateNameProblem refuses for `id`.
    QCoro::Task<std::optional<QString>> requestName(QString title, QString initialName, std::string id,
                                                    const InvoiceStore& store);
    // Asks whether unsaved template edits may go.
    QCoro::Task<bool> askLeave();

private:
    // The message dialog, awaited until it closes.
    QCoro::Task<> showMessage(QString text);

    QPointer<QWidget> host_;
    QPointer<QWidget> ownerWindow_;
    DialogPresenter presenter_;
    std::function<std::shared_ptr<const void>()> hold_;
    std::function<bool()> busy_;
};

}  // namespace pole::ui
