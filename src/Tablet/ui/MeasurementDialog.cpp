/*
 * A dialog edits either the resistance reading with its grounding values or the clearance of the
 * open record. The click handler validates the value and holds the dialog open on a refusal; the
 * model is written only after the dialog has closed with Accept, so cancelling leaves the record
 * as it was.
 */
#include "Tablet/ui/MeasurementDialog.h"


#include "Tablet/FieldEditing.h"
#include "Tablet/FieldKeys.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace pole::ui {

MeasurementDialog::MeasurementDialog(EditorHost host, FieldEdits& model) : host_(std::move(host)), model_(model) {}

QCoro::Task<> MeasurementDialog::run(std::string key) {
    // Any key other than "resistance" opens the clearance form.
    const bool resistance = key == "resistance";
    const std::string field = resistance ? "reading1" : "clearance";
    ScopedDialog box =
        editorDialog(host_, resistance ? QStringLiteral("Resistance testing") : QStringLiteral("Clearance"));
    QWidget* panel = stackPanel(12);
    QLineEdit* value = text(panel, resistance ? QStringLiteral("Resistance") : QStringLiteral("Clearance"),
                            inspectionFieldText(model_.record(), field), 6, {}, true, {});
    // The grounding values change only this copy until Accept.
    auto copy = std::make_shared<Inspection>(model_.record());
    if (resistance) {
        check(panel, QStringLiteral("Ground wire repair"), inspectionFieldText(*copy, "ground_wire") == "1",
              [copy](bool ticked) { copy->fields["ground_wire"] = ticked ? "1" : "0"; });
        choice(panel, QStringLiteral("Ground rods"), inspectionFieldText(*copy, "ground_rods"), groundingChoices(),
               [copy](std::string chosen) { copy->fields["ground_rods"] = std::move(chosen); }, false);
        choice(panel, QStringLiteral("Guy markers"), inspectionFieldText(*copy, "guy_markers"), groundingChoices(),
               [copy](std::string chosen) { copy->fields["guy_markers"] = std::move(chosen); }, false);
    }
    QLabel* error = wrappedText(QString());
    error->setStyleSheet(QStringLiteral("color: rgb(190, 0, 0);"));
    append(panel, error);
    box->setContent(panel);
    box->setPrimaryButtonText(QStringLiteral("Accept"));
    box->setCloseButtonText(QStringLiteral("Cancel"));
    // Return in the value box accepts.
    box->setDefaultButton(ContentDialogButton::Primary);
    // The handler is stored in the dialog itself, so it gets a pointer that doesn't own the dialog
    // and turns null with it.
    QPointer<ContentDialog> weak = box.pointer();
    box->setPrimaryButtonClick([this, box = weak, field, value, error](ContentDialogButtonClickEventArgs& click) {
        const std::string reason = validateFieldValue(model_.record(), field, toUtf8(value->text()));
        // Returning without setting cancel lets the dialog close and run continue.
        if (reason.empty()) return;
        error->setText(toQString(reason));
        // A changing label carries its text for assistive technology, and
        // the box says it holds the refused value.
        error->setAccessibleDescription(error->text());
        value->setAccessibleDescription(toQString(refusedBoxDescription(toUtf8(value->accessibleName()), reason)));
        // Keeps the dialog open with the refused text still in the box.
        click.cancel = true;
        // The dialog grows to show the whole message once it is laid out.
        QMetaObject::invokeMethod(
            error,
            [box] {
                if (box) box->adjustSize();
            },
            Qt::QueuedConnection);
    });
    const ContentDialogResult result = co_await host_.showDialog(*box);
    // The wait may outlast the dialog or the host; in either case nothing is written.
    if (result == ContentDialogResult::Primary && box && !host_.released()) {
        model_.setText(field, toUtf8(value->text()));
        if (resistance) {
            // The three values are written even if untouched, as the copy started with the
            // record's own.
            for (const char* grounding : {"ground_wire", "ground_rods", "guy_markers"})
                model_.setText(grounding, inspectionFieldText(*copy, grounding));
        }
    }
}

}  // namespace pole::ui
