/*
 * Turns window events into the callbacks given by the owner and manages a temporary least size.
 * Holding and releasing that size both end in place, which fits the window to the screen's work
 * area. heldFrom_ carries the earlier geometry from the hold to the release.
 */
#include "ConfigEditor/ui/EditorWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include <utility>

namespace pole {

EditorWindow::EditorWindow(std::function<bool()> closeGuard, std::function<void()> closed)
    : closeGuard_(std::move(closeGuard)), closed_(std::move(closed)) {}

void EditorWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && firstActivation_) {
        // Emptied before the call, so an activation caused by the action itself cannot run it
        // again.
        std::exchange(firstActivation_, nullptr)();
    }
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    if (closeGuard_ && !closeGuard_()) {
        event->ignore();
        return;
    }
    event->accept();
    if (closed_) closed_();
}

void EditorWindow::holdLeastSize(QSize size) {
    // Only the first hold records the geometry; a second one before the release would otherwise
    // save the already enlarged window.
    if (!heldFrom_) heldFrom_ = QRect(pos(), this->size());
    setMinimumSize(size);
    place(this->size().expandedTo(size), pos());
}

void EditorWindow::releaseLeastSize() {
    setMinimumSize(0, 0);
    const std::optional<QRect> before = std::exchange(heldFrom_, std::nullopt);
    place(before ? before->size() : size(), before ? before->topLeft() : pos());
}

void EditorWindow::place(QSize size, QPoint at) {
    QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
    const QRect area = shown->availableGeometry();
    // The frame around the content, once the window manager has framed it.
    const QSize frame = frameGeometry().size() - geometry().size();
    // The minimum size is applied last and so wins over the screen: a held size larger than the
    // work area stays.
    const QSize fitted = size.boundedTo(area.size() - frame).expandedTo(minimumSize());
    resize(fitted);
    const QSize outer = fitted + frame;
    // With an area from 0 to 1920 and an outer width of 800, x = 1500 becomes 1120. The inner max
    // keeps clamp's bounds in order when the window is wider than the area, which then pins it to
    // the left edge.
    move(std::clamp(at.x(), area.left(), std::max(area.left(), area.x() + area.width() - outer.width())),
         std::clamp(at.y(), area.top(), std::max(area.top(), area.y() + area.height() - outer.height())));
}

}  // namespace pole
