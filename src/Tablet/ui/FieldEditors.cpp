/*
 * Carries out the action behind a tapped form field. `editField` maps the key to an action and
 * either changes the record at once, as for chips, toggles and methods, or waits for the matching
 * editor to finish. `dialog` supplies the frame for editors that fill their own, and
 * `copyPrevious` takes values over from the record before. Each coroutine holds the state by
 * `self`, since the workspace may be closed while a dialog is open.
 */
#include "Configuration/DeviceSettings.h"
#include "Entry/CopyPreviousFields.h"
#include "Records/Database.h"
#include "Records/ReferenceStore.h"
#include "Tablet/FieldEditing.h"
#include "Tablet/FormCells.h"
#include "Tablet/ui/NativeTabletWorkspace.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/Widgets.h"

#include <stdexcept>
#include <utility>

namespace pole::ui {

// Completes when the edit is over, so the caller can await it and then deal with the changed
// record. `key` is a copy, as it is used after suspensions.
QCoro::Task<> NativeTabletWorkspace::State::editField(std::string key) {
    const auto self = shared_from_this();
    switch (fieldAction(key)) {
    case FieldAction::BrandChip:
        // A key that does not parse as a chip changes nothing and is not an error.
        if (const std::optional<BrandChip> chip = parseBrandChip(key))
            applyBrandChip(model.record(), *chip, ReferenceStore(context.database).referenceValues(chip->category));
        co_return;
    case FieldAction::Images: {
        // The scope lives in the coroutine's frame, so it lasts through the wait and ends on
        // return as well as on an exception.
        WorkspaceModel::BusyScope open(model, &WorkspaceModel::setEditorOpen);
        co_await imagesDialog();
        co_return;
    }
    case FieldAction::Gps: {
        WorkspaceModel::BusyScope open(model, &WorkspaceModel::setEditorOpen);
        // With GPS switched off the tap ends quietly.
        if (!context.settings.gpsEnabled) co_return;
        co_await gpsDialog();
        co_return;
    }
    case FieldAction::Diagram:
        co_await drawingDialog();
        co_return;
    case FieldAction::Toggle:
        toggleFlag(model.record(), key);
        co_return;
    case FieldAction::Comments:
        co_await editComments();
        co_return;
    case FieldAction::AbbreviationChip:
        // The first five characters of the key mark the chip and the rest is the abbreviation's
        // id. A refusal thrown here goes to whoever awaits `editField`, while `editComments` shows
        // it in its own dialog.
        model.record().notes = notesWithAbbreviation(model.record().notes, key.substr(5));
        co_return;
    case FieldAction::CopyPrevious:
        co_await copyPrevious();
        co_return;
    case FieldAction::Calculator:
        co_await editCalculator();
        co_return;
    case FieldAction::Construction:
        co_await editConstruction();
        co_return;
    case FieldAction::Measurements:
        co_await editMeasurements(key);
        co_return;
    case FieldAction::Method:
        toggleMethod(model.record(), key, context.settings.reportLayout == "WRZN",
                     context.settings.acceptMultipleInspectionMethods);
        co_return;
    case FieldAction::Disposition:
        co_await editDisposition();
        co_return;
    case FieldAction::ReferenceBrand:
        co_await editReferenceBrand(key);
        co_return;
    case FieldAction::Plss:
        co_await editPlss();
        co_return;
    case FieldAction::None:
        break;
    }
    // Only `None` gets here, as the other cases return.
    throw std::runtime_error(noEditorMessage);
}

// The window is the parent, but the dialog is not deleted on closing: callers keep it in a
// QPointer and call `deleteLater` after the wait.
ContentDialog* NativeTabletWorkspace::State::dialog(const QString& title) {
    auto* box = new ContentDialog(context.window);
    box->setTitle(title);
    box->setMaximumWidth(660);
    return box;
}

QCoro::Task<> NativeTabletWorkspace::State::copyPrevious() {
    const auto self = shared_from_this();
    const std::optional<Inspection> previous = context.database.previousInspection(model.record().id);
    if (!previous) {
        co_await messageAsync(QStringLiteral("No previous record exists."));
        co_return;
    }
    // Asks only when the copy would meet data already entered; an empty record is filled without a
    // question.
    if (copyTargetHasData(model.record())) {
        const ContentDialogResult answer = co_await ask(
            QStringLiteral("Copy previous characteristics and location?"),
            wrappedText(QStringLiteral(
                "Pole number and all work/measurements other than original circumference remain unchanged.")),
            QStringLiteral("Copy"), {}, QStringLiteral("Cancel"));
        // The state is kept alive by `self` even after the workspace was released, so that has to
        // be checked apart from the answer.
        if (answer != ContentDialogResult::Primary || released) co_return;
    }
    // Set aside and put back, so the record keeps its own pole number whatever the copy does to
    // it.
    const std::string poleNumber = model.record().pole_number;
    copyPreviousFields(model.record(), *previous);
    model.record().pole_number = poleNumber;
}

}  // namespace pole::ui
