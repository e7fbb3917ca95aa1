#pragma once

#include <QObject>

class QApplication;
class QWidget;

namespace pole::ui {

// Scrolls each scroll area around `control`, the innermost first, by the
// least amount that shows it whole (its top edge when it is taller than the
// area); an area that shows it already stays where it is.
void bringIntoView(QWidget& control);

// Keeps the focused control in sight without moving a page otherwise: when
// the viewport of a scroll area around it gets shorter (an on-screen
// keyboard takes room, the window shrinks) and the control was in sight
// before, the page moves by the least amount that shows it again.
class KeepInSight final : public QObject {
public:
    explicit KeepInSight(QApplication& application);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace pole::ui
