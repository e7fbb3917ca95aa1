/*
 * Manages the panel that one designer screen after another is built in, and the PDF pane of the
 * current one. clear takes down the old screen, the next one adds its controls, and end closes the
 * column with a stretch. makePdfPane records the new pane, which refreshPdf then draws into. The
 * page and scroll position are kept here because they must survive the pane that showed them.
 */
#include "Invoice/designer/ui/DesignerPanel.h"

#include "Invoice/designer/TemplateLines.h"
#include "Invoice/designer/ui/DesignerDialog.h"
#include "Invoice/designer/ui/PdfPreviewPane.h"
#include "Invoice/designer/ui/SplitView.h"
#include "UI/Detached.h"
#include "UI/ui/Widgets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace pole::ui {
namespace {

// Lets the pane finish its refresh, which never fails.
Detached refreshPane(QPointer<PdfPreviewPane> pane, invoice::Calculation calculation,
                     std::optional<invoice::BackgroundAsset> background) {
    if (!pane) co_return;
    // The call's arguments are never temporaries of the awaiting expression.
    QCoro::Task<> refresh = pane->refresh(std::move(calculation), std::move(background));
    co_await refresh;
}

}  // namespace

DesignerPanel::DesignerPanel(QWidget* host, QWidget* ownerWindow, std::filesystem::path dataFolder)
    : host_(host), ownerWindow_(ownerWindow), dataFolder_(std::move(dataFolder)) {}

DesignerPanel::~DesignerPanel() { removePreview(); }

QWidget* DesignerPanel::window() const {
    return ownerWindow_ ? ownerWindow_.data() : host_ ? host_->window() : nullptr;
}

PdfPreviewPane* DesignerPanel::pane() const { return pane_; }

// The scroll fraction is read before reset, while the pane still shows its document. A pane
// without an overlay leaves the remembered fraction as it was.
void DesignerPanel::removePreview() {
    if (pane_ && pane_->overlay()) restoreScroll_ = pane_->scrollFraction();
    if (pane_) pane_->reset();
    pane_ = nullptr;
}

void DesignerPanel::clear() {
    removePreview();
    if (!host_) return;
    // Comes after removePreview, which still needs the pane to read its scroll position. The focus
    // call below is queued, so it runs back in the event loop, after a caller that fills the panel
    // straight away has done so.
    clearPanel(host_);
    // The keyboard goes on in the screen built now: its first control.
    QMetaObject::invokeMethod(
        host_, [host = host_] { if (host) focusFirstControl(*host); }, Qt::QueuedConnection);
    // Only the nearest enclosing scroll area goes to the top; outer ones keep their position.
    for (QWidget* parent = host_->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* scroller = qobject_cast<QScrollArea*>(parent)) {
            scroller->verticalScrollBar()->setValue(0);
            break;
        }
    }
}

void DesignerPanel::end() {
    if (auto* layout = qobject_cast<QBoxLayout*>(host_ ? host_->layout() : nullptr)) layout->addStretch(1);
}

QWidget* DesignerPanel::heading(const QString& text, int size, bool bold) {
    QLabel* line = designerTextLine(text, size, bold);
    line->setTextFormat(Qt::PlainText);
    append(host_, line);
    return line;
}

QWidget* DesignerPanel::splitView(QWidget* controls, QWidget* pane, bool templateFirst) {
    auto* split = new SplitView(controls, pane, templateFirst);
    QWidget* shown = window();
    // A window 800 high gives 720; one below 500, or none at all, gives 420.
    split->setFixedHeight(std::max((shown ? shown->height() : 0) - 80, 420));
    return split;
}

PdfPreviewPane* DesignerPanel::makePdfPane(const QString& title, bool templateEditing,
                                           const invoice::rules::Layout& layout, const ActionMaker& pageAction) {
    QWidget* shown = window();
    // Both sides take the same factor, so the page keeps its proportions.
    const double scale = templateEditing ? invoice::templateLineScale(layout) : 1.0;
    auto* pane = new PdfPreviewPane(title, templateEditing, dataFolder_,
                                    QSizeF(layout.width * scale, layout.height * scale),
                                    shown ? shown->height() : 0, pageAction);
    pane->setRestorePage(static_cast<int>(restorePage_));
    if (templateEditing) pane->setRestoreScroll(restoreScroll_);
    // Must precede refreshPdf, which draws into the pane recorded here and does nothing without
    // one.
    pane_ = pane;
    return pane;
}

void DesignerPanel::refreshPdf(invoice::Calculation calculation, std::optional<invoice::BackgroundAsset> background) {
    // Returns without waiting for the drawing to finish; the coroutine owns the moved arguments
    // meanwhile.
    refreshPane(pane_, std::move(calculation), std::move(background));
}

}  // namespace pole::ui
