#include "App/ClearRecords.h"

#include "App/ui/FileRoom.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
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
    ScreenContext& context = context_;
    std::string failure;
    try {
        if (context.busy()) {
            co_await context.showMessage(
                QStringLiteral("Clear"),
                QStringLiteral("Wait for GPS or camera operation to finish before clearing records."));
            co_return;
        }
        const bool fromFiles = context.screens().current() == ScreenId::File;

        ui::ScopedDialog dialog(context.window());
        dialog->setTitle(QStringLiteral("Clear all inspection records?"));
        dialog->setPrimaryButtonText(QStringLiteral("Clear"));
        dialog->setCloseButtonText(QStringLiteral("Cancel"));
        std::shared_ptr<bool> confirmed = std::make_shared<bool>(false);
        if (context.mode() == Mode::Handheld) {
            QWidget* panel = ui::stackPanel(12);
            ui::append(panel, ui::wrappedText(clearText));
            const std::filesystem::path icon =
                assetsDirectory() / "icons" / "handheld" / "filescreen" / "optimized" / "yes clear.png";
            confirmed = context.graphicalConfirmation(*dialog, panel, icon,
                                                      QStringLiteral("Confirm clearing all inspection records"), {});
        } else {
            dialog->setContent(ui::wrappedText(clearText));
        }
        const ui::ContentDialogResult answer = co_await context.showDialog(*dialog);
        dialog.reset();
        if (answer != ui::ContentDialogResult::Primary && !*confirmed) co_return;

        if (!context.database()) throw std::runtime_error("Local records are not open.");
        const std::string mediaFailure =
            clearMedia(*context.database(), dataDirectory(), *context.services().folderRemoval);
        context.setCurrent(Inspection());
        calls_.cleared();
        if (fromFiles) {
            showFiles();
        } else {
            calls_.showHome();
        }
        context.status().show(ui::toQString(clearedStatusText(mediaFailure)));
        if (!mediaFailure.empty())
            context.notify(QStringLiteral("Media cleanup incomplete"), ui::toQString(mediaFailure));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure.empty()) co_return;
    context.status().show(QStringLiteral("Clear failed: ") + ui::toQString(failure));
    context.notify(QStringLiteral("Clear failed"), ui::toQString(failure));
}

}  // namespace pole
