#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

namespace norv::test {

// The controls a person can reach inside `content`, shown in `viewport` of
// `window`: each is named, at least 48 px high and within the viewport's
// width; no text of a label is cut.
inline void expectTouchLayout(QWidget* content, QWidget* viewport, const QWidget* window, const std::string& screen) {
    // A text just changed lays out its panels one level per pass.
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    for (QWidget* control : content->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window)) continue;
        if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QComboBox*>(control) &&
            !qobject_cast<QLineEdit*>(control) && !qobject_cast<QPlainTextEdit*>(control) &&
            !qobject_cast<QDateEdit*>(control))
            continue;
        // The line edit inside a date or combo box is part of that control.
        if (qobject_cast<QLineEdit*>(control) &&
            (qobject_cast<QDateEdit*>(control->parentWidget()) || qobject_cast<QComboBox*>(control->parentWidget())))
            continue;
        const std::string name = control->accessibleName().toStdString();
        EXPECT_FALSE(name.empty()) << screen << ": " << control->metaObject()->className();
        EXPECT_GE(control->height(), 48) << screen << ": " << name;
        EXPECT_LE(control->mapTo(viewport, QPoint(control->width(), 0)).x(), viewport->width())
            << screen << ": " << name << " is clipped";
        EXPECT_GE(control->mapTo(viewport, QPoint(0, 0)).x(), 0) << screen << ": " << name;
    }
    for (QLabel* text : content->findChildren<QLabel*>()) {
        if (!text->isVisibleTo(window) || text->text().isEmpty()) continue;
        const int neededHeight = text->wordWrap() ? text->heightForWidth(text->width()) : 0;
        const int neededWidth = text->wordWrap() ? 0 : text->sizeHint().width();
        EXPECT_GE(text->height(), neededHeight) << screen << ": " << text->text().toStdString() << " is cut";
        EXPECT_GE(text->width(), neededWidth) << screen << ": " << text->text().toStdString() << " is cut";
    }
}

}  // namespace norv::test
