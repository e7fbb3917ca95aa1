#pragma once

// What a person sees of the tablet page in the application's window: its
// widgets, whether a record is open on the form and which record the page
// is on, read from the names the form gives its cells.

#include "AppOutside.h"

#include <QAbstractButton>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <set>

namespace norv::test {

// The widgets of this kind on the page the window shows.
template <typename T = QAbstractButton>
QList<T*> pageWidgets() {
    QWidget* panel = contentPanel();
    return panel ? panel->findChildren<T*>() : QList<T*>();
}

// A record is open: the form offers to cancel its edit.
inline bool editingRecord() {
    for (QAbstractButton* button : pageWidgets())
        if (button->accessibleName() == QLatin1String("Cancel Edit") && button->isVisible()) return true;
    return false;
}

// The record a shown cell names: the id its name ends with.
inline std::int64_t namedRecord(const QString& name) {
    static const QRegularExpression id(QStringLiteral(" record (\\d+)$"));
    const QRegularExpressionMatch match = id.match(name);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// The record of the first shown cell whose name begins so; -1 while none shows.
inline std::int64_t cellRecord(const QString& start) {
    for (QAbstractButton* button : pageWidgets())
        if (button->isVisible() && button->accessibleName().startsWith(start)) return namedRecord(button->accessibleName());
    return -1;
}

// The record the page is on, open or selected, as the cells of its tools
// name it; 0 while none is.
inline std::int64_t selectedRecord() { return cellRecord(QStringLiteral("transformers ")); }

// The record the header shows: the open or selected one, else the page's
// first row.
inline std::int64_t headerRecord() { return cellRecord(QStringLiteral("customer ")); }

// The records whose cells the form shows.
inline std::set<std::int64_t> shownRecords() {
    std::set<std::int64_t> ids;
    for (QAbstractButton* button : pageWidgets()) {
        const std::int64_t id = namedRecord(button->accessibleName());
        if (button->isVisible() && id > 0) ids.insert(id);
    }
    return ids;
}

}  // namespace norv::test
