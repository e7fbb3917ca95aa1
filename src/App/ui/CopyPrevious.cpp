/*
 * Copies the identifying fields of the previous record into the current one and shows the pole
 * screen again. The database is asked first, then the user if the target already holds data, and
 * only then is the record changed. A lookup that fails, finds nothing or is declined leaves the
 * current record as it was.
 */
#include "App/ui/RecordEntry.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/MainWindow.h"
#include "Entry/CopyPreviousFields.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QPointer>

namespace pole {
namespace {

// Asks before the copy overwrites anything; true only for "Copy".
QCoro::Task<bool> confirmOverwrite(ScreenContext& context) {
    ui::ScopedDialog dialog(context.window());
    dialog->setTitle(QStringLiteral("Overwrite pole identification and characteristics?"));
    dialog->setContent(ui::wrappedText(QStringLiteral(
        "Only location, pole number, vintage, preservative, original circumference, species, class, and height "
        "will be copied.")));
    dialog->setPrimaryButtonText(QStringLiteral("Copy"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    const ui::ContentDialogResult result = co_await context.showDialog(*dialog);
    co_return result == ui::ContentDialogResult::Primary;
}

}  // namespace

// The previous record is fetched before any question, so the copy comes from
// the record that was previous when COPY PREV was pressed.
Detached RecordEntry::copyPrevious() {
    if (!context_.database()) co_return;
    std::optional<Inspection> previous;
    try {
        previous = context_.database()->previousInspection(context_.current().id);
    } catch (const std::exception& error) {
        context_.status().write(ui::toQString(error.what()));
        co_return;
    }
    // An empty result means there is no earlier record, which is told apart from a failed lookup
    // handled above.
    if (!previous) {
        co_await context_.showMessage(QStringLiteral("Copy previous"), QStringLiteral("No previous record exists."));
        co_return;
    }
    // The question is put only when the target holds data; a blank target is filled without
    // asking.
    if (copyTargetHasData(context_.current()) && !co_await confirmOverwrite(context_)) co_return;

    // The change is filed under the whole record because it touches several fields at once. If it
    // is not applied, the pole screen is not shown again.
    if (!context_.record().apply({std::string(wholeRecord), [&previous](Inspection& record) {
                                      copyPreviousFields(record, *previous);
                                  }}))
        co_return;
    try {
        // The copy has already been applied here, so an error now concerns only the display and
        // goes to the status line.
        showPole();
    } catch (const std::exception& error) {
        context_.status().write(ui::toQString(error.what()));
    }
}

}  // namespace pole
