#include "App/ui/ScreenHost.h"

#include "App/ScreenFrame.h"
#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/Widgets.h"

#include <QApplication>
#include <QLabel>
#include <QBoxLayout>
#include <QLayout>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace pole {
namespace {

QString argb(std::uint32_t colour) {
    return QColor::fromRgba(colour).name(QColor::HexRgb);
}

// Tells the host when the viewport of the page changes size.
class ViewportWatcher : public QObject {
public:
    ViewportWatcher(ScreenHost& host, QObject* parent) : QObject(parent), host_(host) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) host_.viewportResized(static_cast<QResizeEvent*>(event)->size());
        return false;
    }

private:
    ScreenHost& host_;
};

// A style sheet set again restyles every widget below, even when it is
// the same; a screen change within one chrome keeps it.
void setSheet(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

}  // namespace

ScreenHost::ScreenHost(ScreenHostContext context) : context_(std::move(context)) {}

ScreenHost::~ScreenHost() = default;

QWidget* ScreenHost::createPage(QLabel* statusLine) {
    page_ = new QWidget;
    page_->setObjectName("page");
    auto* pageLayout = new QVBoxLayout(page_);
    pageLayout->setContentsMargins(0, 0, 24, 0);
    pageLayout->setSpacing(16);
    // The page grows with its content, which makes the scroller scroll.
    pageLayout->setSizeConstraint(QLayout::SetMinimumSize);

    content_ = ui::stackPanel(12);
    content_->setObjectName("content");
    pageLayout->addWidget(content_);
    pageLayout->addStretch(1);

    scroller_ = new QScrollArea;
    scroller_->setObjectName("scroller");
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(true);
    scroller_->setWidget(page_);
    scroller_->viewport()->installEventFilter(new ViewportWatcher(*this, scroller_));

    pageHost_ = new QWidget;
    pageHost_->setObjectName("pageHost");
    auto* hostLayout = new QVBoxLayout(pageHost_);
    hostLayout->setContentsMargins(24, 0, 0, 0);
    hostLayout->addWidget(scroller_);
    // Under the scroller rather than in the page: what it reports is seen
    // without the page moving under the finger. It keeps room for two lines
    // while it shows, so that a report coming or going covers nothing.
    statusLine_ = statusLine;
    statusLine->setMinimumHeight(2 * statusLine->fontMetrics().lineSpacing());
    hostLayout->addWidget(statusLine);

    // A handheld screen keeps its own width in a wider window, in the middle.
    column_ = new QWidget;
    column_->setObjectName("column");
    auto* columnLayout = new QHBoxLayout(column_);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addStretch(0);
    columnLayout->addWidget(pageHost_, 1);
    columnLayout->addStretch(0);
    return column_;
}

void ScreenHost::clearStatus() {
    context_.status.write(QString());
}

ScreenHost::FocusedControl ScreenHost::focusedControl() const {
    if (!content_) return {};
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !content_->isAncestorOf(focused)) focused = content_->window()->focusWidget();
    if (!focused || !content_->isAncestorOf(focused)) return {};
    return {focused->accessibleName(), focused->objectName()};
}

void ScreenHost::focusScreen(const FocusedControl& kept) {
    if (!content_) return;
    // The layout shows the new controls from the event loop; the focus
    // follows them there, unless another screen was entered meanwhile.
    const std::uint64_t entry = ++*entries_;
    QMetaObject::invokeMethod(
        content_,
        [panel = content_, keyboard = QPointer<ui::VirtualKeyboard>(context_.dialogs.keyboard()), entries = std::weak_ptr<std::uint64_t>(entries_), entry,
         kept] {
            const auto latest = entries.lock();
            if (!latest || *latest != entry || !panel) return;
            QWidget* control = kept.name.isEmpty() ? nullptr : ui::namedControl(*panel, kept.name);
            if (!control && !kept.objectName.isEmpty()) control = ui::objectNamedControl(*panel, kept.objectName);
            if (!control) control = ui::firstControl(*panel);
            if (control) control->setFocus(Qt::TabFocusReason);
            if (keyboard) keyboard->hide();
        },
        Qt::QueuedConnection);
}

void ScreenHost::screenFrame(const QString& label) {
    const std::string text = ui::toUtf8(label);
    if (context_.dialogs.window()) context_.dialogs.window()->setWindowTitle(ui::toQString(frameWindowTitle(text)));
    ui::updateRibbon(ribbon_, current_, context_.isSyncConfigured(), context_.isSyncDisabled());
    context_.status.setVisible(statusLineVisible(text));
}

void ScreenHost::beginScreen() {
    // A content panel outside the page (one being built elsewhere) leaves
    // the main window's chrome alone.
    if (page_ && scroller_ && pageHost_ && (current_ == ScreenId::Tablet || (content_ && content_->parentWidget()))) {
        applyChrome();
    }
    if (auto* keyboard = context_.dialogs.keyboard()) keyboard->hide();
    // Released before the panel is emptied, so a screen can take out
    // widgets it keeps for its next visit.
    shown_.reset();
    if (content_) {
        content_->setContentsMargins(0, 0, 0, 0);
        QLayout* layout = content_->layout();
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* child = item->widget()) {
                child->hide();
                child->deleteLater();
            }
            delete item;
        }
    }
    if (scroller_) scroller_->verticalScrollBar()->setValue(0);
}

void ScreenHost::applyChrome() {
    if (!page_ || !pageHost_) return;
    const ScreenChrome chrome = screenChrome(context_.inForce.mode(), current_);
    const QString background = argb(chrome.background);
    setSheet(page_, QStringLiteral("#page { background-color: %1; }").arg(background));
    setSheet(pageHost_, QStringLiteral("#pageHost { background-color: %1; }").arg(background));
    if (column_) setSheet(column_, QStringLiteral("#column { background-color: %1; }").arg(background));
    pageHost_->setMaximumWidth(chrome.columnWidth > 0 ? chrome.columnWidth : QWIDGETSIZE_MAX);
    if (scroller_) {
        setSheet(scroller_, QStringLiteral("#scroller { background-color: %1; }").arg(background));
        scroller_->setVerticalScrollBarPolicy(chrome.scrollBarHidden ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }
    page_->layout()->setSpacing(chrome.pageSpacing);
    pageHost_->layout()->setSpacing(chrome.pageSpacing);
    if (statusLine_) statusLine_->setContentsMargins(0, 0, chrome.inset, 0);
    if (ribbon_) ribbon_->setVisible(chrome.ribbonVisible);
    pageHost_->layout()->setContentsMargins(chrome.paddingLeft, chrome.paddingTop, chrome.paddingRight,
                                            chrome.paddingBottom);
    page_->layout()->setContentsMargins(0, 0, chrome.inset, 0);
}

void ScreenHost::addText(const QString& text) {
    if (content_) ui::append(content_, ui::wrappedText(text));
}

void ScreenHost::leave() {
    shown_.reset();
}

QWidget* ScreenHost::content() const {
    return content_;
}

QWidget* ScreenHost::swapContent(QWidget* panel) {
    QWidget* former = content_;
    content_ = panel;
    return former;
}

QScrollArea* ScreenHost::scroller() const {
    return scroller_;
}

QWidget* ScreenHost::pageHost() const {
    return pageHost_;
}

QMenuBar* ScreenHost::ribbon() const {
    return ribbon_;
}

void ScreenHost::setRibbon(QMenuBar* ribbon) {
    ribbon_ = ribbon;
}

void ScreenHost::viewportResized(QSize size) {
    if (shown_) shown_->viewportResized(size);
}

}  // namespace pole
