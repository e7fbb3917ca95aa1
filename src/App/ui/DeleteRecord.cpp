#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "UI/ui/Widgets.h"

#include <QPointer>

namespace pole {

ui::Detached App::deleteRecord(std::int64_t id, std::string uuid, std::string poleNumber,
                               std::optional<std::int64_t> afterDeleteId) {
    if (busy() || dialogOpen() || !database()) co_return;

    QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(window());
    dialog->setTitle(QStringLiteral("Delete record?"));
    const QString name = poleNumber.empty() ? QStringLiteral("record #%1").arg(id) : ui::toQString(poleNumber);
    QWidget* panel = ui::stackPanel(12);
    ui::append(panel, ui::wrappedText(QStringLiteral("This action will permanently remove ") + name +
                                      QStringLiteral(" from this device. This action is not reversible. Are you sure?")));
    const std::filesystem::path icons = assetsDirectory() / "icons" / "handheld" / "optimized";
    const std::shared_ptr<bool> confirmed = graphicalConfirmation(*dialog, panel, icons / "delete record.png",
                                                                  QStringLiteral("Confirm delete"), icons / "cancel button.png");
    co_await showDialog(*dialog);
    if (dialog) dialog->deleteLater();
    if (!*confirmed) co_return;

    try {
        if (!database()->deleteDraft(id, uuid)) {
            showHome(std::nullopt);
            notify(QStringLiteral("Record unavailable"), QStringLiteral("The selected record no longer exists."));
            co_return;
        }
        if (id == current().id) {
            if (auto draft = database()->latestDraft()) {
                setCurrent(std::move(*draft));
            } else if (afterDeleteId) {
                setCurrent(database()->loadInspection(*afterDeleteId));
            } else {
                setCurrent(Inspection());
            }
            // The deleted record's drawing goes with it.
            drawing = DrawingState{};
        }
        showHome(afterDeleteId);
    } catch (const std::exception& error) {
        notify(QStringLiteral("Cannot delete record"), ui::toQString(error.what()));
    }
}

}  // namespace pole
