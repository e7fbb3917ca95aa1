/*
 * Carries out the record actions that may have to ask or warn the crew first: the pole screen's
 * check, COPY PREV, completion and deletion. Each is a coroutine that returns early when its
 * preconditions fail, suspends while a dialog is open, and then writes through HandheldRecord or
 * the database. The check leads on to NOTES, COPY PREV rebuilds the pole screen, and completion
 * and deletion end on HOME. The current record is shared state that can change during a wait, so
 * an id needed afterwards is taken beforehand.
 */
#include "App/ui/RecordEntry.h"

#include "App/HandheldRecord.h"
#include "App/ReferenceWarnings.h"
#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenParts.h"
#include "Configuration/Folders.h"
#include "Documentation/ui/RecordDrawing.h"
#include "Entry/CopyPreviousFields.h"
#include "Entry/RecordCheck.h"
#include "Entry/RecordCompletion.h"
#include "Records/CadastralStore.h"
#include "Records/Database.h"
#include "Records/ReferenceStore.h"
#include "UI/BusyHold.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QPointer>

namespace pole {
namespace {

// A database failure of the reference checks: the record stays as it is and
// the crew stays on the pole screen.
void reportCheckFailure(StatusLine& status, const std::exception& error) {
    status.write(QStringLiteral("Record check failed: ") + ui::toQString(error.what()));
}

// Asks before the copy overwrites anything; true only for "Copy".
QCoro::Task<bool> confirmOverwrite(Dialogs& dialogs) {
    // The dialog lives in this coroutine's frame, so it stays alive while the answer is awaited.
    ui::ScopedDialog dialog(dialogs.window());
    dialog->setTitle(QStringLiteral("Overwrite pole identification and characteristics?"));
    dialog->setContent(ui::wrappedText(QStringLiteral(
        "Only location, pole number, vintage, preservative, original circumference, species, class, and height "
        "will be copied.")));
    dialog->setPrimaryButtonText(QStringLiteral("Copy"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    // Cancel is the default button, so pressing Enter without reading does not overwrite the
    // fields.
    dialog->setDefaultButton(ui::ContentDialogButton::Close);
    const ui::ContentDialogResult result = co_await dialogs.showDialog(*dialog);
    co_return result == ui::ContentDialogResult::Primary;
}

}  // namespace

// Every refusal in one dialog; then the warnings once per signature; then
// the circumference screening; then save and NOTES. Warnings and screening
// never stop the crew.
Detached RecordEntry::checkRecord() {
    if (!parts_.database.get()) co_return;
    // The custom field definitions are passed as a loader, so recordRefusalText itself runs the
    // read. It happens on every check, independently of the layout the custom fields screen was
    // given.
    const std::string refusal =
        recordRefusalText(parts_.record.record(), [] { return config::loadCustomFieldDefinitions(); });
    if (!refusal.empty()) {
        co_await parts_.dialogs.showMessage(QStringLiteral("Required fields and validation"), ui::toQString(refusal));
        co_return;
    }

    RecordWarnings warnings;
    try {
        warnings =
            recordWarnings(parts_.record.record(), parts_.inForce.settings().effectiveCircumferenceWarningPercent,
                           ReferenceStore(*parts_.database.get()).groundlineReference(parts_.record.record()));
    } catch (const std::exception& error) {
        reportCheckFailure(parts_.status, error);
        co_return;
    }
    // The signature identifies this set of warnings. If the record already carries the same one in
    // warning_ack, the crew goes on without seeing the message again.
    if (warningsDue(parts_.record.record(), warnings)) {
        co_await parts_.dialogs.showMessage(QStringLiteral("Inspection warning \u2014 may continue"),
                                            ui::toQString(warnings.text));
        // The acknowledgement is written into the record and not into a session map as the GPS
        // warnings are, so it belongs to the record. It is set only after the message has closed.
        parts_.record.prepare(fieldChange("warning_ack", warnings.signature));
    }

    ReferenceCheck screening;
    try {
        screening = ReferenceStore(*parts_.database.get()).checkCircumference(parts_.record.record());
    } catch (const std::exception& error) {
        reportCheckFailure(parts_.status, error);
        co_return;
    }
    // The reason kept by installReferences is passed along, so a circumference reference that
    // failed to install at start-up can be named here too.
    if (const auto notice = screeningNotice(screening, warnings_.circumference))
        co_await parts_.dialogs.showMessage(ui::toQString(notice->title), ui::toQString(notice->text));

    // NOTES opens only after a successful save. Otherwise the crew stays on the pole screen with
    // the reason in the status line.
    if (saveCurrentInspection()) showDocumentation();
}

// The previous record is fetched before any question, so the copy comes from
// the record that was previous when COPY PREV was pressed.
Detached RecordEntry::copyPrevious() {
    if (!parts_.database.get()) co_return;
    std::optional<Inspection> previous;
    try {
        // Previous is counted from the id of the current record, not from the newest record in the
        // database.
        previous = parts_.database.get()->previousInspection(parts_.record.record().id);
    } catch (const std::exception& error) {
        parts_.status.write(ui::toQString(error.what()));
        co_return;
    }
    if (!previous) {
        co_await parts_.dialogs.showMessage(QStringLiteral("Copy previous"),
                                            QStringLiteral("No previous record exists."));
        co_return;
    }
    // The question is asked only when there is something to lose: with an empty target the right
    // side is not evaluated and the copy goes ahead at once.
    if (copyTargetHasData(parts_.record.record()) && !co_await confirmOverwrite(parts_.dialogs)) co_return;

    // All copied fields go in as one change of the whole record, so a refusal leaves none of them
    // half applied by this step. The pole screen is rebuilt only when apply returns true.
    if (!parts_.record.apply(
            {std::string(wholeRecord), [&previous](Inspection& record) { copyPreviousFields(record, *previous); }}))
        co_return;
    try {
        // The copy has already been applied at this point; a failure to rebuild the screen is
        // reported and does not take it back.
        showPole();
    } catch (const std::exception& error) {
        parts_.status.write(ui::toQString(error.what()));
    }
}

// The steps go from cheapest to final: busy state, required data, cadastral warning, drawing,
// status. The first two and a failed drawing save end the run; the cadastral warning only informs.
Detached RecordEntry::completeInspection() {
    if (parts_.busy.busy()) {
        parts_.status.show(QStringLiteral("Wait for GPS or camera operation to finish."));
        co_return;
    }
    if (!parts_.database.get()) co_return;
    const std::string problems = completionProblems(parts_.record.record());
    if (!problems.empty()) {
        co_await parts_.dialogs.showMessage(QStringLiteral("Cannot complete inspection"), ui::toQString(problems));
        co_return;
    }
    const DeviceSettings& settings = parts_.inForce.settings();
    const CadastralReview review =
        checkCadastralLocation(CadastralStore(*parts_.database.get()), parts_.record.record(),
                               settings.checkGpsCadastral, settings.gpsToleranceMeters);
    if (cadastralWarningDue(review, gps_.gpsWarningsShown, parts_.record.record().id)) {
        // The id is taken before the wait, so the acknowledgement is filed under the record the
        // warning was about even if another one is current afterwards.
        const std::int64_t recordId = parts_.record.record().id;
        co_await parts_.dialogs.showMessage(QStringLiteral("GPS/Cadastral warning - may continue"),
                                            ui::toQString(review.check.message));
        // Storing the key of this review lets cadastralWarningDue tell on the next attempt whether
        // the same finding has been shown already. forgetGpsWarnings() empties the map.
        gps_.gpsWarningsShown[recordId] = review.changeKey;
    }
    others_.showWeatherStatus();
    // The drawing must be stored before the status changes. If it fails, the record stays
    // uncompleted and NOTES stays open, because no screen has been changed yet.
    if (!saveDrawing(inspectionFieldText(parts_.record.record(), "drawing_strokes"))) co_return;
    try {
        // The database is written first and the completed copy is returned after that. If the
        // write throws, no copy with the Completed status is handed back.
        parts_.record.storePart("status", [](Database& database, const Inspection& current) {
            database.completeInspection(current);
            Inspection completed = current;
            completed.status = InspectionStatus::Completed;
            return completed;
        });
        if (flow_.drawing) flow_.drawing->close();
        others_.showHome(std::nullopt);
        // Written after HOME is shown, so that nothing HOME puts in the status line replaces it.
        parts_.status.show(QStringLiteral("Inspection saved."));
    } catch (const std::exception& error) {
        parts_.status.show(ui::toQString(error.what()));
    }
}

Detached RecordEntry::deleteRecord(std::int64_t id, std::string uuid, std::string poleNumber,
                                       std::optional<std::int64_t> afterDeleteId) {
    // Deletion does not start during a running operation, over another dialog or without a
    // database; the request is then dropped without a message.
    if (parts_.busy.busy() || parts_.dialogs.dialogOpen() || !parts_.database.get()) co_return;

    ui::ScopedDialog dialog(parts_.dialogs.window());
    dialog->setTitle(QStringLiteral("Delete record?"));
    // A record without a pole number is named by its id: id 7 becomes "record #7".
    const QString name = poleNumber.empty() ? QStringLiteral("record #%1").arg(id) : ui::toQString(poleNumber);
    QWidget* panel = ui::stackPanel(12);
    ui::append(panel, ui::wrappedText(QStringLiteral("This action will permanently remove ") + name +
                                      QStringLiteral(" from this device. This action is not reversible. Are you sure?")));
    const std::filesystem::path icons = assetsDirectory() / "icons" / "handheld" / "optimized";
    // The answer is read from this shared flag once the dialog has closed; the result of
    // showDialog is not used.
    const std::shared_ptr<bool> confirmed = parts_.dialogs.graphicalConfirmation(
        *dialog, panel, icons / "delete record.png", QStringLiteral("Confirm delete"), icons / "cancel button.png");
    co_await parts_.dialogs.showDialog(*dialog);
    dialog.reset();
    if (!*confirmed) co_return;

    try {
        // Both id and uuid are passed, so the row is not identified by its number alone. False is
        // treated as already gone: HOME is shown again and the current record is left as it is.
        if (!parts_.database.get()->deleteDraft(id, uuid)) {
            others_.showHome(std::nullopt);
            parts_.dialogs.notify(QStringLiteral("Record unavailable"),
                                  QStringLiteral("The selected record no longer exists."));
            co_return;
        }
        // Only deleting the current record calls for a successor; otherwise the crew keeps the one
        // in hand. The order is latest draft, then afterDeleteId, then an empty record. If record
        // 7 is deleted and draft 5 exists, 5 becomes current even when afterDeleteId is 3; without
        // drafts it is 3.
        if (id == parts_.record.record().id) {
            if (auto draft = parts_.database.get()->latestDraft()) {
                parts_.record.replace(std::move(*draft));
            } else if (afterDeleteId) {
                parts_.record.replace(parts_.database.get()->loadInspection(*afterDeleteId));
            } else {
                parts_.record.replace(Inspection());
            }
            // The deleted record's drawing goes with it.
            drawing_ = DrawingState{};
        }
        // HOME is opened on afterDeleteId and not on the record chosen above, so the two can
        // differ. With no value, HOME falls back to the current record.
        others_.showHome(afterDeleteId);
    } catch (const std::exception& error) {
        parts_.dialogs.notify(QStringLiteral("Cannot delete record"), ui::toQString(error.what()));
    }
}

}  // namespace pole
