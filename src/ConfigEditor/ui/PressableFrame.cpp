#include "ConfigEditor/ui/PressableFrame.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPointer>

namespace pole {
namespace {

// A pressable frame in the accessibility tree: a button with a press
// action, checkable where it can be chosen.
class PressableAccessible final : public QAccessibleWidget {
public:
    explicit PressableAccessible(PressableFrame* frame) : QAccessibleWidget(frame, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = frame()->isChoosable();
        state.checked = frame()->isChosen();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& action) override {
        if (action != pressAction()) return QAccessibleWidget::doAction(action);
        // A press may open a dialog: not inside the tool's request.
        QPointer<PressableFrame> target = frame();
        QMetaObject::invokeMethod(
            frame(), [target] { if (target && target->isEnabled()) target->press(); }, Qt::QueuedConnection);
    }

private:
    PressableFrame* frame() const { return static_cast<PressableFrame*>(widget()); }
};

QAccessibleInterface* pressableAccessible(const QString&, QObject* object) {
    auto* frame = qobject_cast<PressableFrame*>(object);
    return frame ? new PressableAccessible(frame) : nullptr;
}

}  // namespace

PressableFrame::PressableFrame(const QString& name, QString look, bool choosable)
    : look_(std::move(look)), choosable_(choosable) {
    static const bool described = (QAccessible::installFactory(pressableAccessible), true);
    (void)described;
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    restyle();
}

void PressableFrame::setChosen(bool chosen) {
    if (chosen == chosen_) return;
    chosen_ = chosen;
    restyle();
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void PressableFrame::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool pressKey = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (!pressKey || event->isAutoRepeat() || (event->modifiers() & ~Qt::KeypadModifier)) {
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
    press();
}

void PressableFrame::restyle() {
    // A chosen frame is tinted and edged in blue; the focus frame is black
    // over either. Both are 2 px wide: a look with a thinner border pads it
    // to 2 px, so nothing inside moves.
    const QString name = objectName();
    QString sheet = QStringLiteral("#%1 { %2 }").arg(name, look_);
    if (chosen_) sheet += QStringLiteral("#%1 { background: #CFE2F5; border: 2px solid #2873C3; padding: 0; }").arg(name);
    sheet += QStringLiteral("#%1:focus { border: 2px solid #000000; padding: 0; }").arg(name);
    setStyleSheet(sheet);
}

}  // namespace pole
