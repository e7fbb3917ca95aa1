#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QApplication;

namespace pole::ui {

// The control that had the keyboard focus when a dialog or a file chooser
// opened, given the focus again when it closes. The control itself while it
// is shown and enabled; else, in the nearest part of its screen still shown,
// a control of the same name (the screen was built again) or that part's
// first control; never nothing while its window has a control to focus.
class FocusReturn {
public:
    // The control focused now; when the application has none (a window
    // that has not taken the keys back yet), the one the frontmost dialog,
    // else `owner`'s window, will focus when it does.
    explicit FocusReturn(QWidget* owner);

    void giveBack() const;

private:
    QPointer<QWidget> opener_;
    QString name_;
    // The opener's parents, nearest first, up to its window.
    std::vector<QPointer<QWidget>> around_;
};

// A control hidden while its window waits behind a dialog or a chooser
// gives up the window's focus, so the keys reach no hidden control; once
// the window is active again it focuses a shown one.
void keepFocusOffHiddenControls(QApplication& application);

}  // namespace pole::ui
