#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace norv::test {

// The status line of a PDF preview pane as assistive technology reads it:
// the first label in the pane named by the text it shows.
inline QString paneStatus(const QWidget* pane) {
    if (!pane) return {};
    for (const QLabel* label : pane->findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && label->accessibleName() == label->text()) return label->text();
    }
    return {};
}

}  // namespace norv::test
