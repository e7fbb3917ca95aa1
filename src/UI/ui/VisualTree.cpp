#include "UI/ui/VisualTree.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace pole::ui {
namespace {

QList<QWidget*> childWidgets(const QWidget* element) {
    QList<QWidget*> children;
    for (QWidget* child : element->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) children.push_back(child);
    }
    return children;
}

bool isEditableTextBox(const QWidget* element) {
    if (const auto* line = qobject_cast<const QLineEdit*>(element)) return line->echoMode() == QLineEdit::Normal;
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(element)) return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(element)) return !rich->isReadOnly();
    return false;
}

}  // namespace

bool containsTextBox(const QWidget* element) {
    if (!element) return false;
    if (isEditableTextBox(element)) return true;
    for (const QWidget* child : childWidgets(element)) {
        if (containsTextBox(child)) return true;
    }
    return false;
}

void collectEnabledStates(QWidget* element, std::vector<EnabledState>& states) {
    if (!element) return;
    // isEnabled() and WA_Disabled are also false under a disabled parent;
    // WA_ForceDisabled is the control's own switch.
    if (element->focusPolicy() != Qt::NoFocus) {
        states.emplace_back(element, !element->testAttribute(Qt::WA_ForceDisabled));
    }
    for (QWidget* child : childWidgets(element)) collectEnabledStates(child, states);
}

void restoreEnabledStates(const std::vector<EnabledState>& states) {
    for (const auto& [control, enabled] : states) {
        if (control) control->setEnabled(enabled);
    }
}

}  // namespace pole::ui
