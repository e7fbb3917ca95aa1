/*
 * Draws the editing screen for the design held in the designer's state and runs its commands.
 * show() rebuilds the whole screen from that state, so the commands change the state first and
 * then call show() again instead of patching widgets. The commands that wait for a dialog are
 * coroutines: they take a hold from the controls, end at once if there is none, and keep it until
 * they finish. Publishing and editing variables report exceptions as a message.
 */
#include "Invoice/designer/ui/TemplateEditor.h"

#include "Configuration/Text.h"
#include "Invoice/designer/DesignerState.h"
#include "Invoice/FinalInvoice.h"
#include "Invoice/InvoiceStore.h"
#include "Invoice/designer/PreviewOptions.h"
#include "Invoice/designer/ui/DesignerControls.h"
#include "Invoice/designer/ui/DesignerPanel.h"
#include "Invoice/designer/ui/PdfPreviewPane.h"
#include "Invoice/designer/ui/VariablesDialog.h"
#include "UI/ui/Widgets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

namespace pole::ui {

namespace {

using Color = DesignerControls::Color;

QLabel* boldLabel(QWidget* panel, const QString& text, double size) {
    QLabel* line = label(panel, text, size);
    QFont font = line->font();
    font.setBold(true);
    line->setFont(font);
    return line;
}

}  // namespace

// items_ takes the controls and the state, so it has to stay declared after them in the class; its
// callback redraws the screen.
TemplateEditor::TemplateEditor(DesignerParts parts, ItemEditorDialog& items)
    : controls_(parts.controls), panel_(parts.panel), state_(parts.state), store_(parts.store),
      navigation_(parts.navigation), items_(controls_, state_, items, [this] { show(); }) {}

void TemplateEditor::show() {
    panel_.clear();
    QWidget* controls = stackPanel(8);
    // Set before the page is built below, because range() appends to this panel.
    designPanel_ = controls;
    const invoice::rules::Design& design = state_.design();

    boldLabel(controls, toQString(design.label), 21);
    const QString stateText = state_.dirty()      ? QStringLiteral("Unsaved")
                              : design.published ? QStringLiteral("Published")
                                                 : QStringLiteral("Draft");
    label(controls, stateText, 13)->setAccessibleName(stateText);
    DesignerControls::buttonRow(
        controls, {controls_.action(
                       QStringLiteral("Items"),
                       [this] {
                           // The chosen page is kept in the state, not in the widgets, so it
                           // outlives the rebuild that follows.
                           state_.showEditorPage(0);
                           show();
                       },
                       Color::Plain),
                   controls_.action(
                       QStringLiteral("Range"),
                       [this] {
                           state_.showEditorPage(1);
                           show();
                       },
                       Color::Plain),
                   controls_.action(QStringLiteral("Variables"), [this] { editVariables(); }, Color::Plain),
                   controls_.action(QStringLiteral("Preview"), [this] { navigation_.makePreview(); }, Color::Blue)});
    QPushButton* undoButton = controls_.action(QStringLiteral("Undo"), [this] { undo(false); }, Color::Plain);
    undoButton->setEnabled(!state_.undoSteps().empty());
    QPushButton* redoButton = controls_.action(QStringLiteral("Redo"), [this] { undo(true); }, Color::Plain);
    redoButton->setEnabled(!state_.redoSteps().empty());
    DesignerControls::buttonRow(controls, {undoButton, redoButton});
    if (state_.editorPage() == 0) {
        items_.build(controls);
    } else {
        range();
    }
    QPushButton* publishButton = controls_.action(QStringLiteral("Publish"), [this] { publish(); }, Color::Green);
    // A design without items cannot be published from this screen.
    publishButton->setEnabled(!design.items.empty());
    DesignerControls::buttonRow(
        controls,
        {publishButton, controls_.action(QStringLiteral("BACK"), [this] { backToLibrary(); }, Color::Plain)});

    // The sample is calculated anew on every show(), from the design as it stands and today's day
    // number. A message in it is only displayed; the pane is still built and drawn.
    invoice::SampleInvoice sample = invoice::sampleInvoice(design, invoice::todayDayNumber());
    if (!sample.message.empty()) {
        label(controls,
              QStringLiteral("Formula sample unavailable; inspection-driven amounts are zero. ") +
                  toQString(sample.message),
              13);
    }
    // The page buttons wait, as every action does, while the designer is busy.
    const auto pageAction = [this](const QString& text, std::function<void()> onClick) {
        return controls_.action(text, std::move(onClick), Color::Plain);
    };
    PdfPreviewPane* pane = panel_.makePdfPane(QStringLiteral("Invoice template"), true, design.layout, pageAction);
    // The handler keeps a weak owner, so the connection does not prolong what hold() guards. Once
    // that is gone, a page drawn late lays no controls over itself.
    const std::weak_ptr<const void> owner = controls_.hold();
    QObject::connect(pane, &PdfPreviewPane::pageDrawn, pane, [this, owner](int page) {
        if (owner.lock()) templateControls(page);
    });
    label(controls, QStringLiteral("Sample invoice: inspection quantities are zero until you calculate a real invoice."),
          13);
    qobject_cast<QBoxLayout*>(controls->layout())->addStretch(1);
    append(panel_.host(), panel_.splitView(controls, pane, true));
    // This comes last, once the pane is in the panel. The calculation is moved out here, so the
    // message had to be read earlier.
    panel_.refreshPdf(std::move(sample.calculation), state_.background());
}

void TemplateEditor::undo(bool redo) {
    // The screen is rebuilt only when the state reports that a step was taken; otherwise it is
    // left as it is.
    if (state_.undo(redo)) show();
}

Detached TemplateEditor::publish() {
    // Holding this across the wait keeps its owner in place while the name dialog is open.
    const auto held = controls_.hold();
    if (!held) co_return;
    try {
        // The dialog starts from the current label and receives the design's own id along with the
        // store.
        const std::optional<QString> name =
            co_await controls_.requestName(QStringLiteral("Publish invoice design"), toQString(state_.design().label),
                                           state_.design().id, store_);
        if (!name) co_return;
        // The name and the published flag go onto a copy. If saving throws, state_.published() is
        // not reached and the design being edited keeps its old label and flag.
        invoice::rules::Design copy = state_.design();
        copy.label = toUtf8(*name);
        copy.published = true;
        state_.published(store_.saveInvoiceDesign(std::move(copy), state_.background()));
        show();
    } catch (const std::exception& failure) {
        controls_.message(toQString(failure.what()));
    }
}

Detached TemplateEditor::backToLibrary() {
    const auto held = controls_.hold();
    if (!held) co_return;
    // Only unsaved changes raise the question; a clean design goes straight back to the library.
    // Declining ends here and leaves the editor on screen.
    if (state_.dirty()) {
        const bool leave = co_await controls_.askLeave();
        if (!leave) co_return;
    }
    navigation_.showLibrary();
}

Detached TemplateEditor::editVariables() {
    const auto held = controls_.hold();
    if (!held) co_return;
    try {
        // The task is made before it is awaited, so that its arguments are not temporaries of the
        // awaiting expression.
        QCoro::Task<std::optional<std::vector<invoice::rules::Variable>>> dialog =
            variablesDialog(controls_, state_.design());
        const std::optional<std::vector<invoice::rules::Variable>> accepted = co_await dialog;
        // A cancelled dialog returns nothing and makes no edit, yet the screen is rebuilt either
        // way.
        if (accepted) {
            state_.edit([&accepted](invoice::rules::Design& design) { design.variables = *accepted; });
        }
        show();
    } catch (const std::exception& error) {
        controls_.message(toQString(error.what()));
    }
}

void TemplateEditor::range() {
    const invoice::rules::Design& design = state_.design();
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
    append(designPanel_, controls_.action(
                             QStringLiteral("Apply range"),
                             [this, job, from, to] {
                                 // Each field pointer becomes null once its field is destroyed, so
                                 // the click then does nothing.
                                 if (job && from && to)
                                     applyRange(toUtf8(job->text()), toUtf8(from->text()), toUtf8(to->text()));
                             },
                             Color::Green));
}

void TemplateEditor::applyRange(const std::string& job, const std::string& from, const std::string& to) {
    // Only the three range fields are copied from the checked design, and in one edit, so a single
    // undo step can cover the whole range.
    const invoice::rules::Design checked = invoice::withRecordRange(state_.design(), job, from, to);
    state_.edit([&checked](invoice::rules::Design& design) {
        design.job = checked.job;
        design.from = checked.from;
        design.to = checked.to;
    });
    show();
}

}  // namespace pole::ui
