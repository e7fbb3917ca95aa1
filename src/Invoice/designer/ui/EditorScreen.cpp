/*
 * Builds the template editing screen in the host panel: a column of controls beside a PDF pane
 * that shows a sample invoice. editor() rebuilds the whole screen from state_, so a page button
 * changes the state and then calls it again. makePdfPane() leaves the new pane in pane_, and
 * refreshPdf() starts a detached refresh of whatever pane is there, so the pane has to be made
 * first. When the pane reports a drawn page, templateControls() is called for that page.
 */
#include "Invoice/designer/ui/InvoiceDesigner.h"

#include "Invoice/FinalInvoice.h"
#include "Invoice/designer/TemplateLines.h"
#include "Invoice/designer/ui/PdfPreviewPane.h"
#include "Invoice/designer/ui/SplitView.h"
#include "UI/ui/Widgets.h"

#include <QBoxLayout>
#include <QLabel>

#include <algorithm>

namespace pole::ui {

namespace {

// The font is copied, made bold and set again, so the size that label() gave the line is kept.
QLabel* boldLabel(QWidget* panel, const QString& text, double size) {
    QLabel* line = label(panel, text, size);
    QFont font = line->font();
    font.setBold(true);
    line->setFont(font);
    return line;
}

// Lets the pane finish its refresh, which never fails.
Detached refreshPane(QPointer<PdfPreviewPane> pane, invoice::Calculation calculation,
                     std::optional<invoice::BackgroundAsset> background) {
    // A QPointer turns null when its widget is destroyed, so a pane that was never made or is
    // already gone ends the coroutine without a refresh.
    if (!pane) co_return;
    // The call's arguments are never temporaries of the awaiting expression.
    QCoro::Task<> refresh = pane->refresh(std::move(calculation), std::move(background));
    co_await refresh;
}

}  // namespace

void InvoiceDesigner::editor() {
    clearHost();
    QWidget* controls = stackPanel(8);
    designPanel_ = controls;
    const invoice::rules::Design& design = state_.design;

    boldLabel(controls, toQString(design.label), 21);
    // Unsaved edits win over the published flag: a published template with changes reads as
    // Unsaved.
    const QString stateText = state_.dirty      ? QStringLiteral("Unsaved")
                              : design.published ? QStringLiteral("Published")
                                                 : QStringLiteral("Draft");
    label(controls, stateText, 13)->setAccessibleName(stateText);
    buttonRow(controls, {action(
                             QStringLiteral("Items"),
                             [this] {
                                 // The page number lives in state_, not in a widget, so it
                                 // survives the rebuild that follows.
                                 state_.editorPage = 0;
                                 editor();
                             },
                             Color::Plain),
                         action(
                             QStringLiteral("Range"),
                             [this] {
                                 state_.editorPage = 1;
                                 editor();
                             },
                             Color::Plain),
                         action(QStringLiteral("Variables"), [this] { editVariables(); }, Color::Plain),
                         action(QStringLiteral("Preview"), [this] { makePreview(); }, Color::Blue)});
    QPushButton* undoButton = action(QStringLiteral("Undo"), [this] { undo(false); }, Color::Plain);
    // The enabled state is set once, from the stacks as they are now; a change of the stacks shows
    // only after the screen is built again.
    undoButton->setEnabled(!state_.undoStack.empty());
    QPushButton* redoButton = action(QStringLiteral("Redo"), [this] { undo(true); }, Color::Plain);
    redoButton->setEnabled(!state_.redoStack.empty());
    buttonRow(controls, {undoButton, redoButton});
    // Page 0 shows the items, and every other number falls through to the range page.
    if (state_.editorPage == 0) {
        items();
    } else {
        range();
    }
    QPushButton* publishButton = action(QStringLiteral("Publish"), [this] { publish(); }, Color::Green);
    // A template without items cannot be published from this screen.
    publishButton->setEnabled(!design.items.empty());
    buttonRow(controls, {publishButton, action(QStringLiteral("BACK"), [this] { backToLibrary(); }, Color::Plain)});

    invoice::SampleInvoice sample = invoice::sampleInvoice(design, invoice::todayDayNumber());
    // A message here does not stop the screen: the sample's calculation is still drawn below, with
    // this note above it.
    if (!sample.message.empty()) {
        label(controls,
              QStringLiteral("Formula sample unavailable; inspection-driven amounts are zero. ") +
                  toQString(sample.message),
              13);
    }
    PdfPreviewPane* pane = makePdfPane(QStringLiteral("Invoice template"), true);
    label(controls, QStringLiteral("Sample invoice: inspection quantities are zero until you calculate a real invoice."),
          13);
    // The stretch takes up the spare height, so the controls stay together at the top. The cast
    // relies on stackPanel() giving its panel a box layout.
    qobject_cast<QBoxLayout*>(controls->layout())->addStretch(1);
    append(host_, splitView(controls, pane, true));
    refreshPdf(std::move(sample.calculation));
}

QWidget* InvoiceDesigner::splitView(QWidget* controls, QWidget* pane, bool templateFirst) {
    auto* split = new SplitView(controls, pane, templateFirst);
    QWidget* window = dialogOwner();
    // The window's height less 80, but at least 420: a window 900 high gives 820, while one 480
    // high, or no window at all, gives 420.
    split->setFixedHeight(std::max((window ? window->height() : 0) - 80, 420));
    return split;
}

PdfPreviewPane* InvoiceDesigner::makePdfPane(const QString& title, bool templateEditing) {
    QWidget* window = dialogOwner();
    const invoice::rules::Layout& layout = state_.design.layout;
    // Only template editing enlarges the page, by the factor templateLineScale() gives for this
    // layout; elsewhere the page keeps its own size.
    const double scale = templateEditing ? invoice::templateLineScale(layout) : 1.0;
    // The page buttons wait, as every action does, while the designer is busy.
    const auto pageAction = [this](const QString& text, std::function<void()> onClick) {
        return action(text, std::move(onClick), Color::Plain);
    };
    auto* pane = new PdfPreviewPane(title, templateEditing, dataFolder_,
                                    QSizeF(layout.width * scale, layout.height * scale),
                                    window ? window->height() : 0, pageAction);
    pane->setRestorePage(static_cast<int>(restorePage_));
    if (templateEditing) {
        // The pane is the context of the connection, which therefore ends with it, but the pane
        // may outlive the designer. The weak reference makes a page drawn after that do nothing.
        const std::weak_ptr<InvoiceDesigner> weak = weak_from_this();
        QObject::connect(pane, &PdfPreviewPane::pageDrawn, pane, [weak](int page) {
            if (auto self = weak.lock()) self->templateControls(page);
        });
    }
    pane_ = pane;
    return pane;
}

PdfPreviewPane* InvoiceDesigner::pdfPane() const { return pane_; }

void InvoiceDesigner::refreshPdf(invoice::Calculation calculation) {
    // The coroutine receives its arguments by value, so a later change of the state does not reach
    // a refresh that is still running.
    refreshPane(pane_, std::move(calculation), state_.background);
}

}  // namespace pole::ui
