#include "App/ui/RecordEntry.h"

#include "App/ReferenceWarnings.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenContext.h"
#include "Configuration/Folders.h"
#include "Documentation/ui/RecordDrawing.h"
#include "Entry/CopyPreviousFields.h"
#include "Entry/RecordCheck.h"
#include "Entry/RecordCompletion.h"
#include "Records/CadastralStore.h"
#include "Records/ReferenceStore.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QPointer>

namespace pole {
namespace {

// A database failure of the reference checks: the record stays as it is and
// the crew stays on the pole screen.
void reportCheckFailure(ScreenContext& context, const std::exception& error) {
    context.status().write(QStringLiteral("Record check failed: ") + ui::toQString(error.what()));
}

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

// Every refusal in one dialog; then the warnings once per signature; then
// the circumference screening; then save and NOTES. Warnings and screening
// never stop the crew.
Detached RecordEntry::checkRecord() {
    if (!context_.database()) co_return;
    const std::string refusal =
        recordRefusalText(context_.current(), [] { return config::loadCustomFieldDefinitions(); });
    if (!refusal.empty()) {
        co_await context_.showMessage(QStringLiteral("Required fields and validation"), ui::toQString(refusal));
        co_return;
    }

    RecordWarnings warnings;
    try {
        warnings = recordWarnings(context_.current(), context_.settings().effectiveCircumferenceWarningPercent,
                                  ReferenceStore(*context_.database()).groundlineReference(context_.current()));
    } catch (const std::exception& error) {
        reportCheckFailure(context_, error);
        co_return;
    }
    if (warningsDue(context_.current(), warnings)) {
        co_await context_.showMessage(QStringLiteral("Inspection warning \u2014 may continue"),
                                      ui::toQString(warnings.text));
        context_.record().prepare(fieldChange("warning_ack", warnings.signature));
    }

    ReferenceCheck screening;
    try {
        screening = ReferenceStore(*context_.database()).checkCircumference(context_.current());
    } catch (const std::exception& error) {
        reportCheckFailure(context_, error);
        co_return;
    }
    if (const auto notice = screeningNotice(screening, warnings_.circumference))
        co_await context_.showMessage(ui::toQString(notice->title), ui::toQString(notice->text));

    if (saveCurrentInspection()) showDocumentation();
}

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
    if (!previous) {
        co_await context_.showMessage(QStringLiteral("Copy previous"), QStringLiteral("No previous record exists."));
        co_return;
    }
    if (copyTargetHasData(context_.current()) && !co_await confirmOverwrite(context_)) co_return;

    if (!context_.record().apply({std::string(wholeRecord), [&previous](Inspection& record) {
                                      copyPreviousFields(record, *previous);
                                  }}))
        co_return;
    try {
        showPole();
    } catch (const std::exception& error) {
        context_.status().write(ui::toQString(error.what()));
    }
}

Detached RecordEntry::completeInspection() {
    if (context_.busy()) {
        context_.status().show(QStringLiteral("Wait for GPS or camera operation to finish."));
        co_return;
    }
    if (!context_.database()) co_return;
    const std::string problems = completionProblems(context_.current());
    if (!problems.empty()) {
        co_await context_.showMessage(QStringLiteral("Cannot complete inspection"), ui::toQString(problems));
        co_return;
    }
    const DeviceSettings& settings = context_.settings();
    const CadastralReview review = checkCadastralLocation(CadastralStore(*context_.database()), context_.current(),
                                                          settings.checkGpsCadastral, settings.gpsToleranceMeters);
    if (cadastralWarningDue(review, gps_.gpsWarningsShown, context_.current().id)) {
        const std::int64_t recordId = context_.current().id;
        co_await context_.showMessage(QStringLiteral("GPS/Cadastral warning - may continue"),
                                      ui::toQString(review.check.message));
        gps_.gpsWarningsShown[recordId] = review.changeKey;
    }
    others_.showWeatherStatus();
    if (!saveDrawing(inspectionFieldText(context_.current(), "drawing_strokes"))) co_return;
    try {
        context_.database()->completeInspection(context_.current());
        context_.record().prepare({"status", [](Inspection& record) { record.status = InspectionStatus::Completed; }});
        if (flow_.drawing) flow_.drawing->close();
        others_.showHome(std::nullopt);
        context_.status().show(QStringLiteral("Inspection saved."));
    } catch (const std::exception& error) {
        context_.status().show(ui::toQString(error.what()));
    }
}

Detached RecordEntry::deleteRecord(std::int64_t id, std::string uuid, std::string poleNumber,
                                       std::optional<std::int64_t> afterDeleteId) {
    if (context_.busy() || context_.dialogOpen() || !context_.database()) co_return;

    ui::ScopedDialog dialog(context_.window());
    dialog->setTitle(QStringLiteral("Delete record?"));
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
    if (!*confirmed) co_return;

    try {
        if (!context_.database()->deleteDraft(id, uuid)) {
            others_.showHome(std::nullopt);
            context_.notify(QStringLiteral("Record unavailable"),
                            QStringLiteral("The selected record no longer exists."));
            co_return;
        }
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
        others_.showHome(afterDeleteId);
    } catch (const std::exception& error) {
        context_.notify(QStringLiteral("Cannot delete record"), ui::toQString(error.what()));
    }
}

}  // namespace pole
