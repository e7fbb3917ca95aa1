/*
 * Shows how one line of a calculated invoice came about. explanationDialog() gets the texts from
 * invoice::explainLine, stacks them as labels in a scroll area and sizes that area. The
 * explainLine() coroutine of this namespace hands the dialog to the presenter, waits for it and
 * turns an exception into a message.
 */
#include "Invoice/designer/ui/ExplanationDialog.h"

#include "Invoice/designer/ItemExplanation.h"
#include "Invoice/designer/ui/DesignerDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <exception>

namespace pole::ui {

namespace {

void addText(QWidget* panel, const std::string& text, double size) {
    QLabel* line = label(panel, toQString(text), size);
    // Plain text keeps characters such as < in a description or formula from being taken for rich
    // text markup.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->setAccessibleDescription(line->text());
}

}  // namespace

ScopedDialog<> explanationDialog(const invoice::Calculation& calculation, std::size_t index, int maximumHeight,
                                 QWidget* parent) {
    // Comes before any widget is made, so a throw leaves no half-built dialog behind.
    const invoice::ItemExplanation explanation = invoice::explainLine(calculation, index);
    ScopedDialog dialog(parent);
    styleDesignerDialog(*dialog, parent);
    dialog->setTitle(toQString(explanation.title));

    QWidget* panel = stackPanel(12);
    addText(panel, explanation.quantity, 16);
    addText(panel, explanation.rules, 13);
    if (!explanation.formula.empty()) addText(panel, explanation.formula, 14);
    if (!explanation.notice.empty()) addText(panel, explanation.notice, 13);
    for (const invoice::RecordExplanation& record : explanation.records) {
        addText(panel, record.heading, 15);
        addText(panel, record.values, 12);
    }

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAccessibleName(QStringLiteral("Calculation details"));
    scrollByKeyboard(*scroll);
    scroll->setWidget(panel);
    scroll->setMaximumHeight(maximumHeight);
    // As wide as its longest line, within the dialog's limit: a record's
    // UUID does not wrap.
    int widest = 0;
    // size() without flags honours line breaks, so a text of several lines counts by its widest
    // one. A widest line of 400 and a scroll bar of 16 give 400 + 16 + 8 = 424, unless the
    // dialog's limit is smaller.
    for (const QLabel* line : panel->findChildren<QLabel*>())
        widest = std::max(widest, line->fontMetrics().size(0, line->text()).width());
    scroll->setMinimumWidth(
        std::min(designerContentWidth(*dialog), widest + scroll->verticalScrollBar()->sizeHint().width() + 8));
    setDesignerDialogContent(*dialog, scroll);
    dialog->setCloseButtonText(QStringLiteral("Dismiss"));
    return dialog;
}

QCoro::Task<> explainLine(invoice::Calculation calculation, std::size_t index, QWidget* window,
                          DialogPresenter presenter, std::function<void(const std::string&)> message) {
    // Carries the text out of the catch block, where the exception object ends.
    std::string failure;
    try {
        const QPointer<QWidget> owner(window);
        // A window 800 high gives 570; one 300 high, or none, gives 150.
        const int height = std::max((owner ? owner->height() : 0) - 230, 150);
        // The dialog lives in the coroutine's frame, so it lasts until the wait below ends, by
        // closing or by an exception.
        const ScopedDialog dialog = explanationDialog(calculation, index, height, owner);
        co_await presenter(*dialog);
        co_return;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (message) message(failure);
}

}  // namespace pole::ui
