#include "UI/ui/ContentDialog.h"

#include "UI/Detached.h"
#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace pole::ui {
namespace {

// Dialog codes: QDialog::Rejected (0) is None.
constexpr int primaryCode = 1;
constexpr int secondaryCode = 2;

ContentDialogResult resultOf(int code) {
    if (code == primaryCode) return ContentDialogResult::Primary;
    if (code == secondaryCode) return ContentDialogResult::Secondary;
    return ContentDialogResult::None;
}

// Parentless until it has a text: a button the dialog never shows is no
// nameless stop in its tab order or its accessibility tree.
QPushButton* dialogButton() {
    auto* button = new QPushButton;
    button->setAutoDefault(false);
    button->setMinimumWidth(120);
    button->setMinimumHeight(formControlMinimumHeight);
    button->hide();
    return button;
}

}  // namespace

ContentDialog::ContentDialog(QWidget* parent) : QDialog(parent) {
    setModal(true);
    setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    titleLabel_ = new QLabel(this);
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setWordWrap(true);
    QFont titleFont = titleLabel_->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    titleLabel_->setFont(titleFont);
    titleLabel_->hide();
    layout->addWidget(titleLabel_);

    contentArea_ = new QVBoxLayout;
    contentArea_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(contentArea_, 1);

    buttonRow_ = new QHBoxLayout;
    buttonRow_->setSpacing(8);
    buttonRow_->addStretch(1);
    primary_ = dialogButton();
    secondary_ = dialogButton();
    close_ = dialogButton();
    layout->addLayout(buttonRow_);

    connect(primary_, &QPushButton::clicked, this, &ContentDialog::primaryClicked);
    connect(secondary_, &QPushButton::clicked, this, [this] { done(secondaryCode); });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, [this] {
        if (opener_) opener_->giveBack();
        opener_.reset();
    });
}

ContentDialog::~ContentDialog() {
    for (QPushButton* button : {primary_, secondary_, close_})
        if (!button->parent()) delete button;
}

void ContentDialog::setTitle(const QString& title) {
    titleLabel_->setText(title);
    titleLabel_->setVisible(!title.isEmpty());
    setWindowTitle(title);
}

void ContentDialog::setContent(QWidget* content) {
    if (content_ == content) return;
    delete content_.data();
    content_ = content;
    if (content) {
        content->setParent(this);
        contentArea_->addWidget(content);
        content->show();
    }
    keepButtonsLast();
}

QWidget* ContentDialog::content() const {
    return content_.data();
}

QWidget* ContentDialog::takeContent() {
    QWidget* content = content_.data();
    if (content) {
        contentArea_->removeWidget(content);
        content->setParent(nullptr);
    }
    content_ = nullptr;
    return content;
}

void ContentDialog::setButtonText(QPushButton* button, const QString& text) {
    button->setText(literalText(text));
    button->setAccessibleName(text);
    const bool shown = !text.isEmpty();
    if (shown && button->parent() != this) {
        // In the row after the stretch, in the order primary, secondary, close.
        int index = 1;
        for (const QPushButton* before : {primary_, secondary_, close_}) {
            if (before == button) break;
            if (before->parent() == this) ++index;
        }
        button->setParent(this);
        buttonRow_->insertWidget(index, button);
        keepButtonsLast();
        // Only a button inside the dialog can be its default.
        if (button->isDefault()) {
            button->setDefault(false);
            button->setDefault(true);
        }
    } else if (!shown && button->parent() == this) {
        buttonRow_->removeWidget(button);
        button->setParent(nullptr);
    }
    button->setVisible(shown);
}

void ContentDialog::keepButtonsLast() {
    // The last control of the content in the tab order.
    QWidget* previous = nullptr;
    if (content_) {
        for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain())
            if ((next == content_ || content_->isAncestorOf(next)) && next->focusPolicy() != Qt::NoFocus) previous = next;
    }
    for (QPushButton* button : {primary_, secondary_, close_}) {
        if (button->parent() != this) continue;
        button->raise();  // last among the dialog's children, as a screen reader reads them
        if (previous) setTabOrder(previous, button);
        previous = button;
    }
}

void ContentDialog::setPrimaryButtonText(const QString& text) {
    setButtonText(primary_, text);
}

void ContentDialog::setSecondaryButtonText(const QString& text) {
    setButtonText(secondary_, text);
}

void ContentDialog::setCloseButtonText(const QString& text) {
    setButtonText(close_, text);
}

QString ContentDialog::closeButtonText() const {
    return close_->accessibleName();
}

void ContentDialog::setPrimaryButtonEnabled(bool enabled) {
    primary_->setEnabled(enabled);
}

void ContentDialog::setDefaultButton(ContentDialogButton button) {
    primary_->setDefault(button == ContentDialogButton::Primary);
    secondary_->setDefault(button == ContentDialogButton::Secondary);
    close_->setDefault(button == ContentDialogButton::Close);
}

void ContentDialog::setInitialFocus(QWidget* control) {
    initialFocus_ = control;
}

void ContentDialog::showEvent(QShowEvent* event) {
    // Before the dialog takes the focus.
    if (!opener_) opener_.emplace(parentWidget());
    QDialog::showEvent(event);
    // A window manager places a new window its own way when it maps it, and
    // frames it: the dialog goes back over the program's window once it is
    // on the screen, and again whenever the window changes size or place.
    if (QWindow* shown = windowHandle()) shown->installEventFilter(this);
    if (QWidget* program = programWindow()) program->installEventFilter(this);
    placeInWindow();
    // The initial focus, else the first control as the dialog reads (Qt
    // would give a default button the focus over a first button).
    if (initialFocus_ && isAncestorOf(initialFocus_)) {
        initialFocus_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A content that is a tab stop itself (a scrolled text) is the first control.
    if (content_ && (content_->focusPolicy() & Qt::TabFocus) && content_->isEnabled()) {
        content_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (content_) focusFirstControl(*content_);
    if (content_ && content_->isAncestorOf(focusWidget())) return;
    // The default button, else the first (a confirmation whose safe answer
    // is its default opens on that answer, so Space and Return give it).
    QPushButton* first = nullptr;
    for (QPushButton* button : {primary_, secondary_, close_}) {
        if (button->parent() != this || button->isHidden() || !button->isEnabled()) continue;
        if (button->isDefault()) {
            first = button;
            break;
        }
        if (!first) first = button;
    }
    if (first) first->setFocus(Qt::OtherFocusReason);
}

void ContentDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (isVisible()) placeInWindow();
}

bool ContentDialog::eventFilter(QObject* watched, QEvent* event) {
    // Mapped, framed or moved by the window manager.
    const QEvent::Type type = event->type();
    const bool mapped = watched == windowHandle() && (type == QEvent::Expose || type == QEvent::Move);
    const bool windowChanged = watched == programWindow() && (type == QEvent::Resize || type == QEvent::Move);
    if ((mapped || windowChanged) && isVisible()) {
        QMetaObject::invokeMethod(
            this, [this] { if (isVisible()) placeInWindow(); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

QWidget* ContentDialog::programWindow() const {
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    while (window && window->parentWidget()) window = window->parentWidget()->window();
    return window;
}

void ContentDialog::placeInWindow() {
    QWidget* program = programWindow();
    if (!program) return;
    const QWidget& owner = *program;
    // Buttons too wide to stand side by side in the window stand one above
    // the other, so no caption is cut.
    int wanted = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    int shown = 0;
    for (const QPushButton* button : {primary_, secondary_, close_}) {
        if (button->isHidden()) continue;
        wanted += std::max(button->sizeHint().width(), button->minimumWidth()) + (shown++ ? buttonRow_->spacing() : 0);
    }
    const QBoxLayout::Direction direction =
        shown > 1 && wanted > shownArea(owner).width() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (buttonRow_->direction() != direction) buttonRow_->setDirection(direction);
    fitInWindow(*this, owner);
}

void ContentDialog::setPrimaryButtonClick(ClickHandler handler) {
    primaryClick_ = std::move(handler);
}

void ContentDialog::primaryClicked() {
    ContentDialogButtonClickEventArgs args;
    if (primaryClick_) {
        try {
            primaryClick_(args);
        } catch (...) {
            // A failing handler keeps the dialog open; the failure is reported.
            reportUnhandledException(std::current_exception());
            return;
        }
    }
    if (!args.cancel) done(primaryCode);
}

bool ContentDialog::ClosedAwaiter::await_ready() const noexcept {
    return !dialog_ || !dialog_->isVisible();
}

void ContentDialog::ClosedAwaiter::await_suspend(std::coroutine_handle<> waiting) {
    // The waiting coroutine resumes from the event loop, after the dialog
    // has finished closing, so it may delete the dialog.
    auto resume = [this, waiting](ContentDialogResult result) {
        QObject::disconnect(finished_);
        QObject::disconnect(destroyed_);
        result_ = result;
        QTimer::singleShot(0, QCoreApplication::instance(), [waiting] { waiting.resume(); });
    };
    finished_ = QObject::connect(dialog_.data(), &QDialog::finished,
                                 [resume](int code) { resume(resultOf(code)); });
    destroyed_ = QObject::connect(dialog_.data(), &QObject::destroyed,
                                  [resume] { resume(ContentDialogResult::None); });
}

ContentDialogResult ContentDialog::ClosedAwaiter::await_resume() const noexcept {
    return result_;
}

}  // namespace pole::ui
