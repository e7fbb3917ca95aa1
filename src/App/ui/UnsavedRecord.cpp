/*
 * Decides whether the handheld record may be let go. A stored record passes at once, otherwise a
 * store is tried, and the crew is asked only when that store fails.
 */
#include "App/ui/UnsavedRecord.h"

#include "App/HandheldRecord.h"
#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <exception>
#include <string>

namespace pole {

QCoro::Task<bool> releaseUnsaved(HandheldRecord& record, Dialogs& dialogs) {
    if (record.stored()) co_return true;
    std::string failure;
    try {
        record.store({});
    } catch (const std::exception& error) {
        // The text is carried out of the handler because a coroutine cannot co_await inside a
        // catch block, and the question below has to.
        failure = error.what();
    }
    if (failure.empty()) co_return true;
    ui::ScopedDialog dialog(dialogs.window());
    dialog->setTitle(QStringLiteral("Discard changes?"));
    dialog->setContent(ui::wrappedText(QStringLiteral("Save failed: ") + ui::toQString(failure)));
    dialog->setPrimaryButtonText(QStringLiteral("Discard"));
    dialog->setCloseButtonText(QStringLiteral("Stay"));
    // Enter keeps the change.
    dialog->setDefaultButton(ui::ContentDialogButton::Close);
    dialog->setInitialFocus(dialog->closeButton());
    const ui::ContentDialogResult answer = co_await dialogs.showDialog(*dialog);
    // Every result other than the Discard button counts as staying.
    co_return answer == ui::ContentDialogResult::Primary;
}

}  // namespace pole
