/*
 * Turns mouse, pen and touch events into press, move and release calls on the drawing's model,
 * each under a pointer number, and paints the model's strokes, layer and background. Positions go
 * through toCanvas, which undoes the translation and scaling that paintEvent applies, so the two
 * must change together. The widget can outlive its Drawing: detach() clears drawing_, and the
 * painting and pointer code checks it before use. depth_ is above zero while event() runs, which
 * tells the Drawing's destructor to delete the canvas later instead of at once.
 */
#include "Documentation/ui/DrawingCanvas.h"

#include "Documentation/DrawingRaster.h"
#include "Documentation/ui/Drawing.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSizePolicy>
#include <QTabletEvent>
#include <QTouchEvent>

#include <algorithm>

namespace pole::ui {

namespace {

// Mouse and pen have fixed numbers below 0x100 and touch points start there, so the three kinds
// cannot collide: the touch point with id 3 becomes 0x103.
constexpr std::uint32_t mousePointer = 1;
constexpr std::uint32_t penPointer = 2;
constexpr std::uint32_t firstTouchPointer = 0x100;
constexpr double screenRingWidth = 3;

bool isTouchPointer(std::uint32_t pointer) { return pointer >= firstTouchPointer; }

// Keeps a count of the events being handled for the length of one.
class Handling {
public:
    // Holds a reference into the canvas and writes to it again on destruction, so the canvas must
    // still exist when the guarded handler returns.
    explicit Handling(int& depth) : depth_(depth) { ++depth_; }
    ~Handling() { --depth_; }
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

private:
    int& depth_;
};

}  // namespace

DrawingCanvas::DrawingCanvas(Drawing& drawing) : drawing_(&drawing) {
    // Without this attribute Qt delivers no touch events to the widget.
    setAttribute(Qt::WA_AcceptTouchEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets a layout ask heightForWidth(), which answers with the width itself and so asks for a
    // square.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Groundline drawing"));
}

void DrawingCanvas::detach() { drawing_ = nullptr; }

CanvasPoint DrawingCanvas::toCanvas(QPointF position) const {
    const double side = std::min(width(), height());
    // A canvas without area cannot be hit: a point far outside the disc.
    if (side <= 0) return {-1e6F, -1e6F};
    // In a 300 x 200 widget the side is 200 and the left margin 50, so the widget point (150, 100)
    // maps to (512, 512), the middle of the 1024 units.
    const double scale = side / drawingCanvasSize;
    return {static_cast<float>((position.x() - (width() - side) / 2) / scale),
            static_cast<float>((position.y() - (height() - side) / 2) / scale)};
}

QSize DrawingCanvas::sizeHint() const { return {224, 224}; }

QSize DrawingCanvas::minimumSizeHint() const { return {48, 48}; }

bool DrawingCanvas::event(QEvent* event) {
    // Also covers the QWidget::event call below, from which the mouse and pen handlers run.
    Handling handling(depth_);
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        // The accepted flag, not the return value, tells Qt whether the canvas wants the touch
        // sequence; after an ignored TouchBegin no updates follow.
        event->setAccepted(touch(static_cast<QTouchEvent*>(event)));
        return true;
    case QEvent::TouchCancel:
        // Ends a stroke only if a touch point draws it; a mouse or pen stroke goes on.
        loseCapture(true);
        return true;
    case QEvent::WindowDeactivate:  // another window (a dialog) took the input
    case QEvent::Hide:
        // No return here: QWidget still has to handle both events itself.
        loseCapture(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void DrawingCanvas::paintEvent(QPaintEvent*) {
    if (!drawing_) return;
    const double side = std::min(width(), height());
    if (side <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The translation comes before the scale, so the margins count in widget pixels and not in
    // canvas units.
    painter.translate((width() - side) / 2, (height() - side) / 2);
    painter.scale(side / drawingCanvasSize, side / drawingCanvasSize);
    paintDrawing(painter, drawing_->model_.strokes(), drawing_->model_.layer(), drawing_->backgroundPicture_,
                 screenRingWidth);
}

void DrawingCanvas::mousePressEvent(QMouseEvent* event) {
    // Another button never reaches press(), and the ignored event passes on to the parent widget.
    event->setAccepted(event->button() == Qt::LeftButton && press(mousePointer, event->position()));
}

void DrawingCanvas::mouseMoveEvent(QMouseEvent* event) { event->setAccepted(move(mousePointer, event->position())); }

void DrawingCanvas::mouseReleaseEvent(QMouseEvent* event) {
    event->setAccepted(event->button() == Qt::LeftButton && release(mousePointer, event->position()));
}

void DrawingCanvas::tabletEvent(QTabletEvent* event) {
    bool taken = false;
    if (event->type() == QEvent::TabletPress)
        taken = press(penPointer, event->position());
    else if (event->type() == QEvent::TabletMove)
        taken = move(penPointer, event->position());
    else if (event->type() == QEvent::TabletRelease)
        taken = release(penPointer, event->position());
    // An ignored pen event comes back as a mouse event, which is ignored too.
    event->setAccepted(taken);
}

bool DrawingCanvas::touch(QTouchEvent* event) {
    bool taken = false;
    // The call stands before "|| taken" so that every point is handed on even when an earlier one
    // was taken. Stationary points match no branch.
    for (const QEventPoint& point : event->points()) {
        const std::uint32_t pointer = firstTouchPointer + static_cast<std::uint32_t>(point.id());
        if (point.state() == QEventPoint::Pressed)
            taken = press(pointer, point.position()) || taken;
        else if (point.state() == QEventPoint::Updated)
            taken = move(pointer, point.position()) || taken;
        else if (point.state() == QEventPoint::Released)
            taken = release(pointer, point.position()) || taken;
    }
    // A touch sequence whose first press was taken stays with the canvas.
    return taken || event->type() != QEvent::TouchBegin;
}

bool DrawingCanvas::press(std::uint32_t pointer, QPointF position) {
    if (!drawing_) return false;
    // Qt keeps the pressed pointer's events with this widget until its
    // release, also outside it: the capture is always granted.
    const bool taken = drawing_->model_.press(pointer, toCanvas(position));
    // A refused press is not followed by a redraw.
    if (taken) drawing_->render();
    return taken;
}

bool DrawingCanvas::move(std::uint32_t pointer, QPointF position) {
    if (!drawing_ || !drawing_->model_.move(pointer, toCanvas(position))) return false;
    drawing_->render();
    return true;
}

bool DrawingCanvas::release(std::uint32_t pointer, QPointF position) {
    // drawing_ is not touched after the model returns: finishing a stroke runs the change
    // callback, which may destroy the Drawing.
    return drawing_ && drawing_->model_.release(pointer, toCanvas(position));
}

void DrawingCanvas::loseCapture(bool touchOnly) {
    // Without a stroke in progress there is nothing to end, so hiding an idle canvas does not
    // reach captureLost().
    if (!drawing_ || !drawing_->model_.drawing()) return;
    if (touchOnly && !isTouchPointer(drawing_->model_.pointerId())) return;
    drawing_->model_.captureLost();
}

}  // namespace pole::ui
