/*
 * Shows a cell's choices as a child frame over the cell's window rather than as a popup window of
 * its own. Entries are added first, then `popUp` measures the column, places the frame inside the
 * visible part of the window and takes the focus. As the frame gets no popup behaviour from Qt, an
 * application-wide event filter closes it on a press elsewhere or a window resize, and passes the
 * keys of its entries to `key`. Hiding it by any of these ways runs `hideEvent`, which hands the
 * focus back to the cell.
 */
#include "Tablet/ui/ChoiceList.h"

#include "UI/ui/Widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace pole::ui {
namespace {

// A minimum in pixels; an entry whose font needs more grows beyond it.
constexpr int entryHeight = 48;

// The part of the cell's window that a list may cover: its client area
// (below the title bar) as far as it is on the screen.
QRect roomFor(const QWidget& cell) {
    const QWidget* window = cell.window();
    // A widget's origin lies below the title bar, so the title bar is not part of the room.
    QRect room(window->mapToGlobal(QPoint()), window->size());
    if (const QScreen* screen = window->screen()) room &= screen->availableGeometry();
    return room;
}

// Where a list of `size` opens: below the cell, else above it, else as low
// as the room lets it; always inside the room where it fits.
QPoint popupBeside(const QWidget& cell, const QRect& room, const QSize& size) {
    // Works in global coordinates. QRect's `bottom()` is the last row inside, hence the `+ 1`
    // terms. With a room of rows 0 to 599 and a cell at 500, 40 high, a list of 50 opens at 540. A
    // list of 200 would end at 740, so it opens above, at 300. A list of 560 fits neither way and
    // opens at 600 - 560 = 40.
    const QRect at(cell.mapToGlobal(QPoint()), cell.size());
    int y = at.bottom() + 1;
    if (y + size.height() > room.bottom() + 1) {
        y = at.top() - size.height() >= room.top() ? at.top() - size.height()
                                                   : std::max(room.top(), room.bottom() + 1 - size.height());
    }
    // The inner `max` keeps the upper bound from falling below the lower one, which `std::clamp`
    // does not allow. A list wider than the room starts at its left edge.
    const int x = std::clamp(at.left(), room.left(), std::max(room.left(), room.right() + 1 - size.width()));
    return {x, y};
}

}  // namespace

// The parent is the cell's window, not the cell, so the list is not clipped to the cell. Nothing
// shows until `popUp`.
ChoiceList::ChoiceList(QWidget& cell, const QString& name)
    : QFrame(cell.window()), cell_(&cell), scroller_(new QScrollArea(this)), column_(new QWidget),
      entries_(new QVBoxLayout(column_)) {
    setAccessibleName(name);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    hide();
    entries_->setContentsMargins(0, 0, 0, 0);
    entries_->setSpacing(0);
    scroller_->setWidget(column_);
    scroller_->setWidgetResizable(true);
    scroller_->setFrameShape(QFrame::NoFrame);
    // Keeps the focus on the list or an entry, so the arrow keys reach `key` instead of scrolling
    // the area.
    scroller_->setFocusPolicy(Qt::NoFocus);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    // Leaves the frame's line uncovered by the scroll area.
    layout->setContentsMargins(frameWidth(), frameWidth(), frameWidth(), frameWidth());
    layout->addWidget(scroller_);
    // The list is not a child of its cell, so its end with the cell has to be arranged here.
    connect(&cell, &QObject::destroyed, this, &QObject::deleteLater);
    // Presses on other widgets can be seen only from the application object. The filter stays
    // installed while the list is hidden, so `eventFilter` checks visibility first.
    qApp->installEventFilter(this);
}

void ChoiceList::addChoice(const QString& text, std::function<void()> chosen) {
    auto* entry = new QPushButton(literalText(text), column_);
    entry->setAccessibleName(text);
    entry->setMinimumHeight(entryHeight);
    entry->setFlat(true);
    entry->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 4px 24px; border: none; background: palette(base);"
                                        " color: palette(text); }"
                                        "QPushButton:focus, QPushButton:hover { background: palette(highlight);"
                                        " color: palette(highlighted-text); }"));
    // A click runs `chosen` and nothing more; hiding the list is not part of it.
    connect(entry, &QPushButton::clicked, this, [chosen = std::move(chosen)] { chosen(); });
    entries_->addWidget(entry);
}

void ChoiceList::popUp() {
    if (!cell_) return;
    const QRect room = roomFor(*cell_);
    const int frame = 2 * frameWidth();
    const QSize content = column_->sizeHint();
    int height = content.height() + frame;
    int width = content.width() + frame;
    // A scroll bar will be needed, so its width is added to keep it from covering the entries.
    // Twenty entries of 48 with a frame of 2 make 962; in a room of 600 the list becomes 600 high
    // and scrolls.
    if (height > room.height()) {
        height = room.height();
        width += scroller_->verticalScrollBar()->sizeHint().width();
    }
    const QSize size(std::min(width, room.width()), height);
    // The position is worked out in global coordinates, while a child's geometry is relative to
    // its parent.
    setGeometry(QRect(parentWidget()->mapFromGlobal(popupBeside(*cell_, room, size)), size));
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
}

bool ChoiceList::eventFilter(QObject* watched, QEvent* event) {
    if (!isVisible()) return false;
    // Placed for the window as it was.
    if (watched == parentWidget() && event->type() == QEvent::Resize) hide();
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin) {
        // A tap elsewhere closes the list and goes on to where it was.
        auto* widget = qobject_cast<QWidget*>(watched);
        // Objects that are not widgets are passed over here; the widget under the press gets its
        // own event and decides.
        if (widget && widget != this && !isAncestorOf(widget)) hide();
        return false;
    }
    // Entries have the focus while moving through them, so their keys are caught before the button
    // sees them. Keys sent to the list itself come through `keyPressEvent` instead.
    if (event->type() == QEvent::KeyPress && watched != this && isAncestorOf(qobject_cast<QWidget*>(watched)))
        return key(*static_cast<QKeyEvent*>(event));
    return false;
}

void ChoiceList::keyPressEvent(QKeyEvent* event) {
    if (!key(*event)) QFrame::keyPressEvent(event);
}

void ChoiceList::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // The focus is returned only if the list still holds it; a widget that has taken it meanwhile
    // keeps it.
    const QWidget* focused = window()->focusWidget();
    if (cell_ && focused && (focused == this || isAncestorOf(focused))) cell_->setFocus(Qt::PopupFocusReason);
}

// Tells whether the key was used; the caller passes on the others.
bool ChoiceList::key(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const QList<QPushButton*> entries = column_->findChildren<QPushButton*>();
        if (entries.isEmpty()) return true;
        // With the focus on the list itself this is -1, and Down goes to the first entry, Up to
        // the last. Otherwise the step stops at the ends: of five entries, Down from index 4 gives
        // 5, clamped to 4.
        const qsizetype at = entries.indexOf(qobject_cast<QPushButton*>(QApplication::focusWidget()));
        const qsizetype next = at < 0 ? (event.key() == Qt::Key_Down ? 0 : entries.size() - 1)
                                      : std::clamp<qsizetype>(at + (event.key() == Qt::Key_Down ? 1 : -1), 0,
                                                              entries.size() - 1);
        entries[next]->setFocus(Qt::TabFocusReason);
        scroller_->ensureWidgetVisible(entries[next], 0, 0);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter before an entry is chosen does nothing, but still counts as used, so the form
        // behind does not get it.
        if (auto* entry = qobject_cast<QPushButton*>(QApplication::focusWidget()); entry && isAncestorOf(entry))
            entry->click();
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    default: return false;
    }
}

}  // namespace pole::ui
