#include "UI/ui/FocusReturn.h"

#include "UI/ui/Widgets.h"

#include <QApplication>
#include <QEvent>

namespace pole::ui {
namespace {

bool takesFocus(const QWidget& control) {
    return control.isVisible() && control.isEnabled() && (control.focusPolicy() & Qt::TabFocus);
}

// A shown control of the window: one hidden (the dialog that just closed)
// is no opener.
QWidget* shownFocus(QWidget* control) {
    return control && control->isVisible() ? control : nullptr;
}

class HiddenFocusGuard final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Hide || !watched->isWidgetType()) return false;
        auto* hidden = static_cast<QWidget*>(watched);
        if (hidden->isWindow()) return false;
        QWidget* window = hidden->window();
        QWidget* held = window->focusWidget();
        // In the active window Qt moves the focus on by itself; a window
        // behind a dialog would keep it on the hidden control and give it
        // the keys.
        if (!held || held->hasFocus() || !window->isVisible()) return false;
        if (held == hidden || hidden->isAncestorOf(held)) held->clearFocus();
        return false;
    }
};

}  // namespace

FocusReturn::FocusReturn(QWidget* owner) {
    QWidget* opener = shownFocus(QApplication::focusWidget());
    if (!opener && QApplication::activeModalWidget())
        opener = shownFocus(QApplication::activeModalWidget()->focusWidget());
    if (!opener && owner) opener = shownFocus(owner->window()->focusWidget());
    if (!opener) return;
    opener_ = opener;
    name_ = opener->accessibleName();
    for (QWidget* up = opener->parentWidget(); up; up = up->parentWidget()) {
        around_.emplace_back(up);
        if (up->isWindow()) break;
    }
}

void FocusReturn::giveBack() const {
    QWidget* target = opener_ && takesFocus(*opener_) ? opener_.data() : nullptr;
    for (const QPointer<QWidget>& part : around_) {
        if (target) break;
        if (!part || !part->isVisible()) continue;
        if (!name_.isEmpty()) target = namedControl(*part, name_);
        if (!target) target = firstControl(*part);
    }
    if (!target) return;
    target->setFocus(Qt::OtherFocusReason);
    // A control just added is shown by its layout from the event loop, and
    // takes no focus before; a window that takes the keys back first would
    // pass it over.
    if (!target->isVisible()) {
        QMetaObject::invokeMethod(
            target, [target] { if (target->isVisible()) target->setFocus(Qt::OtherFocusReason); },
            Qt::QueuedConnection);
    }
}

void keepFocusOffHiddenControls(QApplication& application) {
    application.installEventFilter(new HiddenFocusGuard(&application));
}

}  // namespace pole::ui
