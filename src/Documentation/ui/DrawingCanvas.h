#pragma once

#include "Documentation/Stroke.h"

#include <QPointF>
#include <QWidget>

#include <cstdint>

class QTabletEvent;
class QTouchEvent;

namespace pole::ui {

class Drawing;

// The widget of a Drawing: paints it scaled to the largest centred square
// and turns mouse, touch and pen input into its pointer events. Losing the
// pointer (a cancelled touch, the window deactivated, as by a dialog, or the
// canvas hidden) ends a stroke in progress.
class DrawingCanvas : public QWidget {
    Q_OBJECT

public:
    explicit DrawingCanvas(Drawing& drawing);

    // The drawing is going away: events reach nothing from now on.
    void detach();
    // True while the canvas is handling an event (it may not be deleted then).
    bool handlingEvent() const { return depth_ > 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;

private:
    // Widget position to canvas units.
    CanvasPoint toCanvas(QPointF position) const;
    bool touch(QTouchEvent* event);
    bool press(std::uint32_t pointer, QPointF position);
    bool move(std::uint32_t pointer, QPointF position);
    bool release(std::uint32_t pointer, QPointF position);
    // The touch points, or every pointer, went away from the canvas.
    void loseCapture(bool touchOnly);

    Drawing* drawing_;
    int depth_ = 0;
};

}  // namespace pole::ui
