#pragma once

#include "UI/ui/ContentDialog.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace pole::ui {

// What page objects receive to show their dialogs: the application's
// presenter, which shows one dialog at a time.
using DialogPresenter = std::function<QCoro::Task<ContentDialogResult>(ContentDialog&)>;

// Opens the dialog (window modal, without a nested event loop) and
// completes with its result when it closes.
QCoro::Task<ContentDialogResult> showContentDialog(ContentDialog& dialog);

}  // namespace pole::ui
