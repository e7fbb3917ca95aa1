#pragma once

#include "DialogTitle.h"
#include "UI/ui/ContentDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

// Driving screens and their dialogs the way a person would, by accessible names.
namespace norv::test::driving {

inline constexpr int waitMs = 10000;

// Runs the event loop until the condition holds (true) or a long time has
// passed (false).
inline bool waitUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A button named and labelled `text` that runs `onClick` on every click,
// for a widget that is given the buttons it shows.
inline QPushButton* plainAction(const QString& text, std::function<void()> onClick) {
    auto* button = new QPushButton(text);
    button->setAccessibleName(text);
    QObject::connect(button, &QPushButton::clicked, button, std::move(onClick));
    return button;
}

// The visible widget of type W with that accessible name, inside `root`.
template <class W>
W* named(QWidget* root, const QString& name) {
    for (W* widget : root->findChildren<W*>()) {
        if (widget->isVisible() && widget->accessibleName() == name) return widget;
    }
    return nullptr;
}

// The visible label showing that text, inside `root`.
inline QLabel* shownText(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == text) return label;
    }
    return nullptr;
}

// The visible content dialog, shown inside a window or as a window of its own.
inline pole::ui::ContentDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        for (auto* dialog : widget->findChildren<pole::ui::ContentDialog*>()) {
            if (dialog->isVisible()) return dialog;
        }
        auto* dialog = qobject_cast<pole::ui::ContentDialog*>(widget);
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

inline pole::ui::ContentDialog* waitForDialog(const QString& title) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return openDialog() && norv::test::titleOf(openDialog()) == title; }, waitMs))
        << title.toStdString();
    return openDialog();
}

inline void waitForNoDialog() { EXPECT_TRUE(QTest::qWaitFor([] { return openDialog() == nullptr; }, waitMs)); }

// The text of the only label in a message dialog.
inline QString messageOf(pole::ui::ContentDialog* dialog) {
    auto* label = qobject_cast<QLabel*>(dialog->content());
    return label ? label->text() : QString();
}

}  // namespace norv::test::driving
