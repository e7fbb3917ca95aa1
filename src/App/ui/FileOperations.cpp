/*
 * Runs one file operation, such as restoring a backup, from the question to the result message.
 * The person confirms a restore and chooses a file, the window's controls are disabled, and a
 * worker thread does the work and returns an error text, empty on success. After a restore the
 * current record is replaced and a screen shown anew. The disabled controls and the busy hold are
 * kept outside the try, so both the normal path and the failure path can give them back.
 */
#include "App/FileOperations.h"

#include "App/HandheldRecord.h"
#include "App/ui/AppServices.h"
#include "App/ui/Dialogs.h"
#include "App/ui/FileRoom.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "App/ui/TransferFileDialog.h"
#include "Configuration/Folders.h"
#include "Platform/BackgroundJobs.h"
#include "Platform/CryptoThreadScope.h"
#include "UI/BusyHold.h"
#include "UI/FlagScope.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/VisualTree.h"
#include "UI/ui/Widgets.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace pole {
namespace {

namespace fs = std::filesystem;

const QString failedTitle = QStringLiteral("Operation failed");
const QString waitTitle = ui::toQString(operationWaitTitle);
const QString waitText = ui::toQString(operationWaitText);

// Runs the operation on a worker thread; its failure comes back as the
// message, empty when it succeeded.
QCoro::Task<std::string> workOnPool(FileOperation kind, fs::path chosen, FileWork work) {
    // Named, not a temporary of the co_await expression, which g++ 12 destroys twice.
    QFuture<std::string> done = QtConcurrent::run(
        &platform::backgroundJobs(), [kind, chosen = std::move(chosen), work = std::move(work)]() mutable {
            // Temporary files get random names.
            const platform::CryptoThreadScope crypto;
            try {
                runFileOperation(kind, chosen, std::move(work));
                return std::string();
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
        });
    co_return co_await done;
}

QCoro::Task<bool> confirmRestore(QWidget* owner, ui::DialogPresenter presenter) {
    ui::ScopedDialog dialog(owner);
    dialog->setTitle(QStringLiteral("Restore backup?"));
    dialog->setContent(ui::wrappedText(
        QStringLiteral("This replaces the entire local database, including inspections, timesheets, invoice designs "
                       "and invoice history, with the selected backup. Are you sure you want to continue?")));
    dialog->setPrimaryButtonText(QStringLiteral("Continue"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    // Cancel is the default, so a stray Enter does not replace the database.
    dialog->setDefaultButton(ui::ContentDialogButton::Close);
    const ui::ContentDialogResult answer = co_await presenter(*dialog);
    // Anything but Primary counts as no, including None, which the presenter gives when the dialog
    // could not be shown.
    co_return answer == ui::ContentDialogResult::Primary;
}

}  // namespace

Detached FileRoom::fileOperation(FileOperation kind) {
    const Parts parts = parts_;
    std::string failure;
    // Controls disabled for the work, and this run's hold on `busy`; both
    // are given back however the run ends.
    std::vector<ui::EnabledState> controls;
    BusyHold busy;
    try {
        const TransferKind& what = transferKind(kind);
        // Noted before the first await, because the screen may have changed by the time a restore
        // has to choose where to return.
        const bool fromFiles = parts.screens.current() == ScreenId::File;
        if (parts.busy.busy() || parts.dialogs.dialogOpen()) {
            co_await parts.dialogs.showMessage(waitTitle, waitText);
            co_return;
        }
        if (kind == FileOperation::Restore) {
            const bool confirmed = co_await confirmRestore(parts.dialogs.window(), parts.dialogs.presenter());
            if (!confirmed) co_return;
        }

        if (parts.dialogs.keyboard()) parts.dialogs.keyboard()->hide();
        const std::optional<fs::path> chosen =
            co_await ui::transferFileDialog(*parts.services.fileChooser, parts.dialogs.window(), kind);
        if (!chosen) co_return;
        // Checked after the dialogs, since the database is dereferenced from here on. Throwing
        // leads to the common failure message below.
        if (!parts.database.get()) throw std::runtime_error("Local records are not open.");
        refuseLiveFile(*chosen, parts.database.get()->fileName(), settingsPath());
        // Another operation may have started while the dialog was open.
        if (parts.busy.busy()) {
            co_await parts.dialogs.showMessage(waitTitle, waitText);
            co_return;
        }
        std::vector<Inspection> records;
        if (what.exports) records = loadExportInspections();

        // Nothing is awaited between the second busy check and this hold, so no other operation on
        // this thread can slip in between.
        busy = parts.busy.hold();
        if (parts.dialogs.keyboard()) parts.dialogs.keyboard()->hide();
        if (parts.dialogs.window() && parts.dialogs.window()->centralWidget())
            ui::collectEnabledStates(parts.dialogs.window()->centralWidget(), controls);
        // The states were collected before this loop, so a control that was already disabled is
        // put back as disabled. An entry whose control is gone is skipped.
        for (auto& [control, enabled] : controls) {
            if (control) control->setEnabled(false);
        }

        FileWork work{*parts.database.get(), dataDirectory(), assetsDirectory(), std::move(records),
                      parts.services.accessEngine ? *parts.services.accessEngine
                                                      : platform::systemAccessEngine()};
        std::string workFailure;
        {
            // The braces end the flag's scope with the worker's run, before the controls come back
            // and a message is shown.
            const FlagScope working(state_.working);
            workFailure = co_await workOnPool(kind, *chosen, std::move(work));
        }

        ui::restoreEnabledStates(controls);
        // Emptied so that a later exception, which restores the list again, cannot overwrite
        // states that changed in the meantime.
        controls.clear();
        busy.release();
        if (!workFailure.empty()) {
            co_await parts.dialogs.showMessage(failedTitle, ui::toQString(workFailure));
            co_return;
        }

        if (kind == FileOperation::Restore) {
            // The record in use came from the replaced database, so it is exchanged before a
            // screen is built from it.
            parts.record.replace(restoredRecord(*parts.database.get()));
            if (fromFiles) {
                showFiles();
            } else {
                calls_.showHome();
            }
        }
        co_await parts.dialogs.showMessage(ui::toQString(std::string(what.resultTitle)),
                                           ui::toQString(chosen->string()));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure.empty()) co_return;
    // Undoes a run that threw after the controls were disabled; if it threw earlier or later, the
    // list is empty and nothing changes.
    ui::restoreEnabledStates(controls);
    busy.release();
    parts.dialogs.notify(failedTitle, ui::toQString(failure));
}

}  // namespace pole
