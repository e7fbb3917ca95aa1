#pragma once

#include "UI/ui/DialogPresenter.h"
#include "UI/ui/ScopedDialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace pole::ui {

class ContentDialog;

// What every editor dialog of the form needs of the workspace: the window
// that owns the dialogs, its presenter, its questions and messages, and
// whether the workspace is gone.
struct EditorHost {
    QPointer<QWidget> window;
    DialogPresenter showDialog;
    // A dialog titled `title`; `content` may be null. None when another
    // dialog is open or the workspace is gone. A default button other than
    // None has the focus when the dialog opens.
    std::function<QCoro::Task<ContentDialogResult>(QString title, QWidget* content, QString primary,
                                                   QString secondary, QString close, ContentDialogButton defaultButton)>
        ask;
    std::function<QCoro::Task<>(QString text)> message;
    // The workspace handle is gone: an editor that resumes ends without
    // touching the record.
    std::function<bool()> released;
};

// An empty dialog of the window with a title and a maximum width of 660.
ScopedDialog<> editorDialog(const EditorHost& host, const QString& title);

}  // namespace pole::ui
