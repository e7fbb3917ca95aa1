/*
 * Clears the inspection records after a confirmation, then blanks the current record, tells the
 * other rooms and returns to a fitting screen. Trouble with the media is reported apart from a
 * failure of the clearing itself, since the records are then already dealt with.
 */
#include "App/ClearRecords.h"

#include "App/HandheldRecord.h"
#include "App/ui/AppServices.h"
#include "App/ui/Dialogs.h"
#include "App/ui/FileRoom.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "Configuration/Folders.h"
#include "UI/BusyHold.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QPointer>

#include <stdexcept>

namespace pole {
namespace {

const QString clearText = QStringLiteral(
    "This deletes all completed and draft inspections, drawings, and photographs on this device. Inspector "
    "assignment, settings.xml, reference data, timesheets, invoice designs and saved invoice history are kept.");

}  // namespace

Detached FileRoom::clearRecords() {
    const Parts parts = parts_;
    std::string failure;
    try {
        // Refused while a device operation is running; here the coroutine waits for the message to
        // be closed and then ends.
        if (parts.busy.busy()) {
            co_await parts.dialogs.showMessage(
                QStringLiteral("Clear"),
                QStringLiteral("Wait for GPS or camera operation to finish before clearing records."));
            co_return;
        }
        // Remembered before the dialog opens, to decide at the end between the file screen and the
        // home screen.
        const bool fromFiles = parts.screens.current() == ScreenId::File;

        ui::ScopedDialog dialog(parts.dialogs.window());
        dialog->setTitle(QStringLiteral("Clear all inspection records?"));
        dialog->setPrimaryButtonText(QStringLiteral("Clear"));
        dialog->setCloseButtonText(QStringLiteral("Cancel"));
        // Cancel is the default button, so a stray Enter does not delete anything.
        dialog->setDefaultButton(ui::ContentDialogButton::Close);
        std::shared_ptr<bool> confirmed = std::make_shared<bool>(false);
        if (parts.inForce.mode() == Mode::Handheld) {
            QWidget* panel = ui::stackPanel(12);
            ui::append(panel, ui::wrappedText(clearText));
            const std::filesystem::path icon =
                assetsDirectory() / "icons" / "handheld" / "filescreen" / "optimized" / "yes clear.png";
            // The handheld confirms with a picture button that sets this flag instead of giving
            // the Primary result. In tablet mode the flag stays false.
            confirmed = parts.dialogs.graphicalConfirmation(*dialog, panel, icon,
                                                      QStringLiteral("Confirm clearing all inspection records"), {});
        } else {
            dialog->setContent(ui::wrappedText(clearText));
        }
        const ui::ContentDialogResult answer = co_await parts.dialogs.showDialog(*dialog);
        dialog.reset();
        // Either way of confirming is enough; with neither, nothing has been touched yet.
        if (answer != ui::ContentDialogResult::Primary && !*confirmed) co_return;

        // Checked after the wait for the answer and right before use. The throw lands in the
        // handler below and is shown as a failed clear.
        if (!parts.database.get()) throw std::runtime_error("Local records are not open.");
        // A media problem comes back as text, not as an exception, so the steps below still run;
        // empty text means there was none.
        const std::string mediaFailure =
            clearMedia(*parts.database.get(), dataDirectory(), *parts.services.folderRemoval);
        // The record in memory is blanked before the others are told and a screen is drawn, so
        // that none of them works on a deleted inspection.
        parts.record.replace(Inspection());
        calls_.cleared();
        if (fromFiles) {
            showFiles();
        } else {
            calls_.showHome();
        }
        parts.status.show(ui::toQString(clearedStatusText(mediaFailure)));
        if (!mediaFailure.empty())
            parts.dialogs.notify(QStringLiteral("Media cleanup incomplete"), ui::toQString(mediaFailure));
    } catch (const std::exception& error) {
        // Copied out because the exception ends with the handler.
        failure = error.what();
    }
    // Empty after a completed clear, including one with a media problem, which has already been
    // reported above.
    if (failure.empty()) co_return;
    parts.status.show(QStringLiteral("Clear failed: ") + ui::toQString(failure));
    parts.dialogs.notify(QStringLiteral("Clear failed"), ui::toQString(failure));
}

}  // namespace pole
