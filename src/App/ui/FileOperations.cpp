#include "App/FileOperations.h"
#include "App/FlagScope.h"

#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "App/ui/TransferFileDialog.h"
#include "Configuration/Folders.h"
#include "Platform/CryptoThreadScope.h"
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
    QFuture<std::string> done = QtConcurrent::run([kind, chosen = std::move(chosen), work = std::move(work)]() mutable {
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

QCoro::Task<bool> confirmRestore(ScreenContext& context) {
    QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
    dialog->setTitle(QStringLiteral("Restore backup?"));
    dialog->setContent(ui::wrappedText(
        QStringLiteral("This replaces the entire local database, including inspections, timesheets, invoice designs "
                       "and invoice history, with the selected backup. Are you sure you want to continue?")));
    dialog->setPrimaryButtonText(QStringLiteral("Continue"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    const ui::ContentDialogResult answer = co_await context.showDialog(*dialog);
    if (dialog) dialog->deleteLater();
    co_return answer == ui::ContentDialogResult::Primary;
}

}  // namespace

ui::Detached App::fileOperation(FileOperation kind) {
    std::string failure;
    // Controls disabled for the work, and whether this run holds `busy`;
    // both are given back however the run ends.
    std::vector<ui::EnabledState> controls;
    bool holdingBusy = false;
    try {
        const TransferKind& what = transferKind(kind);
        const bool fromFiles = screens().current() == ScreenId::File;
        if (busy() || dialogOpen()) {
            co_await showMessage(waitTitle, waitText);
            co_return;
        }
        if (kind == FileOperation::Restore) {
            const bool confirmed = co_await confirmRestore(context());
            if (!confirmed) co_return;
        }

        if (keyboard()) keyboard()->hide();
        const std::optional<fs::path> chosen = co_await ui::transferFileDialog(*services().fileChooser, window(), kind);
        if (!chosen) co_return;
        if (!database()) throw std::runtime_error("Local records are not open.");
        refuseLiveFile(*chosen, database()->fileName(), settingsPath());
        // Another operation may have started while the dialog was open.
        if (busy()) {
            co_await showMessage(waitTitle, waitText);
            co_return;
        }
        std::vector<Inspection> records;
        if (what.exports) records = loadExportInspections();

        setBusy(true);
        holdingBusy = true;
        if (keyboard()) keyboard()->hide();
        if (window() && window()->centralWidget()) ui::collectEnabledStates(window()->centralWidget(), controls);
        for (auto& [control, enabled] : controls) {
            if (control) control->setEnabled(false);
        }

        FileWork work{*database(), dataDirectory(), assetsDirectory(), std::move(records),
                      services().accessEngine ? *services().accessEngine : platform::systemAccessEngine()};
        std::string workFailure;
        {
            const FlagScope working(fileOperations.working);
            workFailure = co_await workOnPool(kind, *chosen, std::move(work));
        }

        ui::restoreEnabledStates(controls);
        controls.clear();
        setBusy(false);
        holdingBusy = false;
        if (!workFailure.empty()) {
            co_await showMessage(failedTitle, ui::toQString(workFailure));
            co_return;
        }

        if (kind == FileOperation::Restore) {
            setCurrent(restoredRecord(*database()));
            if (fromFiles) {
                showFiles();
            } else {
                showHome();
            }
        }
        co_await showMessage(ui::toQString(std::string(what.resultTitle)), ui::toQString(chosen->string()));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure.empty()) co_return;
    ui::restoreEnabledStates(controls);
    if (holdingBusy) setBusy(false);
    notify(failedTitle, ui::toQString(failure));
}

}  // namespace pole
