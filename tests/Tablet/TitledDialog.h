#pragma once

#include "ScreenTest.h"
#include "UI/ui/ContentDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace norv::test {

// The visible content dialog with this title.
inline pole::ui::ContentDialog* dialogTitled(const QString& title) {
    pole::ui::ContentDialog* found = nullptr;
    waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<pole::ui::ContentDialog*>(widget);
            if (dialog && dialog->isVisible() && norv::test::titleOf(dialog) == title) found = dialog;
        }
        return found != nullptr;
    });
    return found;
}
inline pole::ui::ContentDialog* anyDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<pole::ui::ContentDialog*>(widget);
        if (dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}
// The visible buttons of a dialog with this accessible name, in order.
inline QList<QAbstractButton*> buttonsNamed(QWidget* dialog, const QString& name) {
    QList<QAbstractButton*> found;
    if (!dialog) return found;
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->accessibleName() == name) found << button;
    return found;
}
// Clicks the button of the dialog titled `title`; waits until that
// dialog has closed or shows on.
inline bool press(const QString& title, const QString& name, int index = 0) {
    pole::ui::ContentDialog* dialog = dialogTitled(title);
    const auto buttons = buttonsNamed(dialog, name);
    if (buttons.size() <= index) {
        ADD_FAILURE() << "no " << name.toStdString() << " in " << title.toStdString();
        return false;
    }
    QTest::mouseClick(buttons[index], Qt::LeftButton);
    QCoreApplication::processEvents();
    return true;
}
}  // namespace norv::test
