/*
 * Deletes a draft after a graphical confirmation and decides which record is current afterwards.
 * The order is confirm, delete, replace the current record if it was the one deleted, then show
 * home. If the database reports that nothing was deleted, the current record is left alone and the
 * user is told.
 */
#include "App/ui/RecordEntry.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QPointer>

namespace pole {

// The strings come by value because the coroutine goes on after the caller's statement has ended,
// when references could dangle.
Detached RecordEntry::deleteRecord(std::int64_t id, std::string uuid, std::string poleNumber,
                                       std::optional<std::int64_t> afterDeleteId) {
    if (context_.busy() || context_.dialogOpen() || !context_.database()) co_return;

    ui::ScopedDialog dialog(context_.window());
    dialog->setTitle(QStringLiteral("Delete record?"));
    // Without a pole number the question names the id, as in "record #17".
    const QString name = poleNumber.empty() ? QStringLiteral("record #%1").arg(id) : ui::toQString(poleNumber);
    QWidget* panel = ui::stackPanel(12);
    ui::append(panel, ui::wrappedText(QStringLiteral("This action will permanently remove ") + name +
                                      QStringLiteral(" from this device. This action is not reversible. Are you sure?")));
    const std::filesystem::path icons = assetsDirectory() / "icons" / "handheld" / "optimized";
    const std::shared_ptr<bool> confirmed =
        context_.graphicalConfirmation(*dialog, panel, icons / "delete record.png", QStringLiteral("Confirm delete"),
                                       icons / "cancel button.png");
    co_await context_.showDialog(*dialog);
    dialog.reset();
    // The flag is shared, so it can still be read after the dialog is gone. It is true only if the
    // confirm button was pressed.
    if (!*confirmed) co_return;

    try {
        if (!context_.database()->deleteDraft(id, uuid)) {
            context_.navigator().showHome(std::nullopt);
            context_.notify(QStringLiteral("Record unavailable"),
                            QStringLiteral("The selected record no longer exists."));
            co_return;
        }
        // Deleting record 12 while 15 is current leaves 15 in place. If 12 itself is current, the
        // latest draft takes over, then the record named by afterDeleteId, and failing both a
        // blank inspection.
        if (id == context_.current().id) {
            if (auto draft = context_.database()->latestDraft()) {
                context_.setCurrent(std::move(*draft));
            } else if (afterDeleteId) {
                context_.setCurrent(context_.database()->loadInspection(*afterDeleteId));
            } else {
                context_.setCurrent(Inspection());
            }
            // The deleted record's drawing goes with it.
            drawing_ = DrawingState{};
        }
        context_.navigator().showHome(afterDeleteId);
    } catch (const std::exception& error) {
        context_.notify(QStringLiteral("Cannot delete record"), ui::toQString(error.what()));
    }
}

}  // namespace pole
