#pragma once

#include "App/Mode.h"
#include "App/WindowProportions.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace pole {

class WindowProportions;

// The main window. A close passes the guard first; once closed, the
// application ends. While `isTabletLayout` holds, resizes keep the tablet
// proportion.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(std::function<bool()> closeGuard, std::function<bool()> isTabletLayout);
    ~MainWindow() override;

    // Shows the window for the mode: maximised unless handheld.
    void showInMode(Mode mode);
    // Re-places a shown window whose mode changed: a handheld window gets
    // its start-up size again, any other is maximised.
    void applyMode(Mode mode);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Places a handheld window again, frame included, inside the work area
    // once the window manager's frame is known.
    void fitFramedHandheld();
    // Maximises the window; when nothing has maximised it a moment later
    // (no window manager), it takes the work area itself.
    void maximise();
    void fillUnmanaged();

    std::function<bool()> closeGuard_;
    WindowFrame fittedFrame_;
    std::unique_ptr<WindowProportions> proportions_;
    std::optional<Mode> appliedMode_;
    QTimer maximiseCheck_;
};

// Keeps the tablet layout's proportion: when a resize of the window has
// settled, the window is resized so that the client area below the caption
// band keeps 1008 : 592 within the work area. The edge the user dragged is
// read from which sides moved since the last settled rectangle: dragging a
// left edge keeps the right side, a top edge keeps the bottom, and a top or
// bottom edge sets the width from the height. Not while maximised or
// minimised, and only while the layout is the tablet one.
class WindowProportions : public QObject {
    Q_OBJECT

public:
    WindowProportions(QWidget* window, std::function<bool()> isTabletLayout);
    ~WindowProportions() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Applies the rule to the window rectangle once a resize has settled.
    void reapply();

    QPointer<QWidget> window_;
    std::function<bool()> isTabletLayout_;
    QTimer settle_;
    bool applying_ = false;
    // The outer rectangle after the last settled change.
    Rect settled_;
};

// Sizes the window for the handheld layout on the screen (null: the
// window's own), centred in its work area, and returns the geometry in
// physical pixels.
StartupGeometry startupGeometry(QWidget* window, QScreen* monitor);

// The screen of the active window, else the primary screen.
QScreen* startupMonitor();

}  // namespace pole
