#pragma once

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace norv::test {

// The first widget of type T below `root` with the accessible name `name`.
template <typename T = QWidget>
T* namedIn(const QWidget* root, const QString& name) {
    for (T* widget : root->findChildren<T*>())
        if (widget->accessibleName() == name) return widget;
    return nullptr;
}

// The first label below `root` showing `text`.
inline QLabel* labelIn(const QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text) return label;
    return nullptr;
}

// The caption has the look of a missing or invalid value: #BE0000, bold.
inline bool shownInvalid(const QLabel* caption) {
    return caption->palette().color(QPalette::WindowText) == QColor(190, 0, 0) && caption->font().bold();
}

}  // namespace norv::test
