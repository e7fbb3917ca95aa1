#pragma once

#include "UI/ui/ContentDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// Driving the editor's window the way a person would, by accessible names.
namespace norv::test::editor {

using pole::ui::ContentDialog;

inline constexpr int waitMs = 10000;

// The visible widget of type W with that accessible name, inside `root`.
template <class W>
W* named(QWidget* root, const QString& name) {
    for (W* widget : root->findChildren<W*>()) {
        if (widget->isVisible() && widget->accessibleName() == name) return widget;
    }
    return nullptr;
}

inline ContentDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<ContentDialog*>(widget);
        if (dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// Clicks the visible button of that name inside `root`; fails the test when there is none.
inline void click(QWidget* root, const QString& name) {
    QPushButton* button = named<QPushButton>(root, name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    // Controls added to a shown window appear once their queued show has run.
    QCoreApplication::processEvents();
}

inline ContentDialog* waitForDialog(const QString& title) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return openDialog() && openDialog()->title() == title; }, waitMs))
        << title.toStdString();
    return openDialog();
}

inline void waitForNoDialog() { EXPECT_TRUE(QTest::qWaitFor([] { return openDialog() == nullptr; }, waitMs)); }

// The text of the only label in a message dialog.
inline QString messageOf(ContentDialog* dialog) {
    auto* label = qobject_cast<QLabel*>(dialog->content());
    return label ? label->text() : QString();
}

}  // namespace norv::test::editor
