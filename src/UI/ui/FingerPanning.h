#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <memory>

class QApplication;
class QMouseEvent;
class QTouchEvent;
class QWidget;
class QWindow;

namespace pole::ui {

// How a finger reaches a scroll area: as touches only, or also as a press
// and drag of the mouse (a touch screen that reports itself as a mouse).
enum class PanInput { Touch, TouchAndPress };

// Makes every scroll area of the application pan when a finger drags its
// content. A tap stays a tap: the press reaches the widget under the finger
// when the finger lifts, or when it rests there; a drag that starts on a
// button, a text box or a list scrolls and neither presses nor focuses it.
// A drag that starts on a widget taking touches itself (a drawing) stays
// with that widget, and one on a scroll area inside another that can scroll
// pans the inner one, unless the inner one scrolls one way only and the drag
// goes the other. Press-drag leaves text boxes and item views alone, where
// it selects.
class FingerPanning final : public QObject {
public:
    FingerPanning(QApplication& application, PanInput input);
    ~FingerPanning() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    bool press(QWindow& window, const QMouseEvent& event);
    bool move(const QMouseEvent& event);
    bool release(const QMouseEvent& event);
    bool touchBegins(QWindow& window, QTouchEvent& event);
    // Hands a drag that goes the way the held area cannot scroll to the
    // page around it, from where the finger first pressed.
    void turnAcross(const QMouseEvent& event);
    void handOnPress();
    void cancelPress();
    void finish();

    PanInput input_;
    QPointer<QWidget> viewport_;  // of the page the finger holds
    QPointer<QWidget> across_;    // of the page around it, scrolling the other way
    bool acrossVertical_ = false;
    QPointF pressedAt_;
    quint64 pressedTime_ = 0;
    QPointer<QWindow> window_;    // that the press reached
    QPointer<QWidget> focusBefore_;
    std::unique_ptr<QMouseEvent> heldPress_;
    bool pressHandedOn_ = false;
    bool stoppedGlide_ = false;
    bool replaying_ = false;
    int holdTimer_ = 0;
};

}  // namespace pole::ui
