/*
 * Puts a record's value back into a control while a QSignalBlocker silences its signals, so a
 * refresh is not mistaken for a new edit.
 */
#include "Entry/ui/FieldControls.h"

#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace pole::ui {

void showText(const QPointer<QLineEdit>& box, const std::string& text) {
    if (!box || toUtf8(box->text()) == text) return;
    const QSignalBlocker quiet(box);
    box->setText(toQString(text));
}

void showChoice(const QPointer<QComboBox>& list, const std::string& text) {
    if (!list) return;
    const QSignalBlocker quiet(list);
    // findText() gives -1 when nothing matches, and index -1 clears the selection.
    list->setCurrentIndex(list->findText(toQString(text)));
}

void showChecked(const QPointer<QAbstractButton>& box, bool checked) {
    if (!box) return;
    const QSignalBlocker quiet(box);
    box->setChecked(checked);
}

}  // namespace pole::ui
