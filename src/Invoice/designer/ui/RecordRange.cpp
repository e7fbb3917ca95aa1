/*
 * Builds the fields for the designer's record range and writes what was typed into the design. The
 * fields start from the current design; the button hands their text over as UTF-8 to applyRange,
 * which passes it through withRecordRange, stores the result in a single edit and redraws the
 * editor.
 */
#include "Invoice/designer/ui/InvoiceDesigner.h"

#include "Invoice/designer/PreviewOptions.h"
#include "UI/ui/Widgets.h"

#include <QLineEdit>

namespace pole::ui {

void InvoiceDesigner::range() {
    const invoice::rules::Design& design = state_.design;
    label(designPanel_,
          QStringLiteral("Saved records for the customer chosen at Preview. Invoice Date does not filter inspections."),
          14);
    QWidget* fields = stackPanel(8);
    // Typing changes nothing until "Apply range".
    const QPointer<QLineEdit> job =
        text(fields, QStringLiteral("Job Number (blank = all)"), design.job, 16, nullptr, false, nullptr);
    const QPointer<QLineEdit> from = text(fields, QStringLiteral("Inspection Date from (YYYY-MM-DD, optional)"),
                                          design.from, 10, nullptr, false, nullptr);
    const QPointer<QLineEdit> to = text(fields, QStringLiteral("Inspection Date through (YYYY-MM-DD, optional)"),
                                        design.to, 10, nullptr, false, nullptr);
    append(designPanel_, fields);
    append(designPanel_, action(
                             QStringLiteral("Apply range"),
                             [this, job, from, to] {
                                 // The pointers turn null when the fields are destroyed, so a
                                 // click that arrives after that applies nothing.
                                 if (job && from && to)
                                     applyRange(toUtf8(job->text()), toUtf8(from->text()), toUtf8(to->text()));
                             },
                             Color::Green));
}

void InvoiceDesigner::applyRange(const std::string& job, const std::string& from, const std::string& to) {
    // The range is worked out into a separate design first: if that throws, no edit is made and
    // the editor is not redrawn.
    const invoice::rules::Design checked = invoice::withRecordRange(state_.design, job, from, to);
    state_.edit([&checked](invoice::rules::Design& design) {
        design.job = checked.job;
        design.from = checked.from;
        design.to = checked.to;
    });
    editor();
}

}  // namespace pole::ui
