#include "App/ui/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <utility>

namespace pole {
namespace {

constexpr int settleMilliseconds = 200;
// How long a window manager has to maximise the window before the window
// takes the work area itself.
constexpr int maximiseMilliseconds = 1000;

Rect toRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

Rect scaled(const Rect& r, double ratio) {
    auto s = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
    return {s(r.left), s(r.top), s(r.right), s(r.bottom)};
}

WindowFrame frameOf(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect client = window->geometry();
    return {outer.width() - client.width(), outer.height() - client.height()};
}

}  // namespace

MainWindow::MainWindow(std::function<bool()> closeGuard, std::function<bool()> isTabletLayout)
    : closeGuard_(std::move(closeGuard)) {
    setWindowTitle(QStringLiteral("DWKS NORV"));
    proportions_ = std::make_unique<WindowProportions>(this, std::move(isTabletLayout));
    maximiseCheck_.setSingleShot(true);
    maximiseCheck_.setInterval(maximiseMilliseconds);
    connect(&maximiseCheck_, &QTimer::timeout, this, &MainWindow::fillUnmanaged);
}

MainWindow::~MainWindow() {
    proportions_.reset();
}

void MainWindow::showInMode(Mode mode) {
    // Set first: the first Show event fits the handheld window, frame and
    // all, into the work area.
    appliedMode_ = mode;
    if (mode != Mode::Handheld) maximise();
    else show();
}

void MainWindow::applyMode(Mode mode) {
    if (!appliedMode_ || appliedMode_ == mode) return;
    if (mode == Mode::Handheld) {
        showNormal();
        startupGeometry(this, startupMonitor());
    } else {
        maximise();
    }
    appliedMode_ = mode;
}

void MainWindow::maximise() {
    showMaximized();
    maximiseCheck_.start();
}

void MainWindow::fillUnmanaged() {
    // Without a window manager nothing acts on the request and the window
    // keeps the size it had; Qt still counts it as maximised.
    if (appliedMode_ == Mode::Handheld || !isVisible() || !isMaximized()) return;
    QScreen* monitor = screen();
    if (!monitor) return;
    const QRect work = monitor->availableGeometry();
    if (frameGeometry().contains(work)) return;
    const WindowFrame frame = frameOf(this);
    const QPoint inset = geometry().topLeft() - frameGeometry().topLeft();
    setGeometry(work.left() + inset.x(), work.top() + inset.y(), work.width() - frame.horizontal,
                work.height() - frame.vertical);
    // Qt drops the state with the new geometry; kept, the tablet proportion
    // leaves the window alone as it does a maximised one.
    setWindowState(windowState() | Qt::WindowMaximized);
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) fitFramedHandheld();
    return handled;
}

void MainWindow::fitFramedHandheld() {
    // The window manager adds its frame only once the window is mapped, so
    // the first placement could not count it.
    if (appliedMode_ != Mode::Handheld || !isVisible() || isMaximized() || isMinimized() || isFullScreen()) return;
    const WindowFrame frame = frameOf(this);
    if (frame.horizontal == fittedFrame_.horizontal && frame.vertical == fittedFrame_.vertical) return;
    fittedFrame_ = frame;
    QScreen* monitor = screen();
    if (!monitor || monitor->availableGeometry().contains(frameGeometry())) return;
    startupGeometry(this, monitor);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeGuard_ && !closeGuard_()) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

WindowProportions::WindowProportions(QWidget* window, std::function<bool()> isTabletLayout)
    : window_(window), isTabletLayout_(std::move(isTabletLayout)), settled_(toRect(window->frameGeometry())) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, &WindowProportions::reapply);
    window->installEventFilter(this);
}

WindowProportions::~WindowProportions() {
    if (window_) window_->removeEventFilter(this);
}

bool WindowProportions::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || applying_) return false;
    if (event->type() == QEvent::Resize) {
        settle_.start();
    } else if (event->type() == QEvent::Move) {
        // A move that keeps the size is no drag of an edge.
        const Rect now = toRect(window_->frameGeometry());
        if (now.width() == settled_.width() && now.height() == settled_.height()) settled_ = now;
    }
    return false;
}

void WindowProportions::reapply() {
    if (!window_ || applying_) return;
    const Rect current = toRect(window_->frameGeometry());
    const Rect before = std::exchange(settled_, current);
    if (!isTabletLayout_ || !isTabletLayout_()) return;
    if (window_->isMaximized() || window_->isMinimized() || window_->isFullScreen()) return;
    QScreen* screen = window_->screen();
    if (!screen) return;
    const WindowFrame frame = frameOf(window_);
    const Rect result = constrainTabletRect(current, draggedEdge(before, current), frame, tabletCaptionHeight(96),
                                            toRect(screen->availableGeometry()));
    if (result == current) return;
    // Client position relative to the outer rectangle.
    const QPoint inset = window_->geometry().topLeft() - window_->frameGeometry().topLeft();
    applying_ = true;
    window_->setGeometry(result.left + inset.x(), result.top + inset.y(), result.width() - frame.horizontal,
                         result.height() - frame.vertical);
    applying_ = false;
    settled_ = result;
}

StartupGeometry startupGeometry(QWidget* window, QScreen* monitor) {
    QScreen* screen = monitor ? monitor : window->screen();
    if (!screen) throw std::runtime_error("Invalid startup display geometry.");
    if (window->screen() != screen) window->setScreen(screen);
    const Rect work = toRect(screen->availableGeometry());
    // Qt places windows in device-independent pixels, which are 96 DPI.
    const WindowFrame frame = frameOf(window);
    const Rect outer = startupWindowRect(work, 96, frame);
    window->resize(outer.width() - frame.horizontal, outer.height() - frame.vertical);
    window->move(outer.left, outer.top);

    const double ratio = screen->devicePixelRatio();
    StartupGeometry geometry;
    geometry.dpi = static_cast<unsigned>(std::lround(96 * ratio));
    geometry.perMonitorV2 = true;
    geometry.outer = scaled(toRect(window->frameGeometry()), ratio);
    geometry.work = scaled(work, ratio);
    geometry.clientWidth = static_cast<int>(std::lround(window->width() * ratio));
    geometry.clientHeight = static_cast<int>(std::lround(window->height() * ratio));
    return geometry;
}

QScreen* startupMonitor() {
    if (const QWindow* active = QGuiApplication::focusWindow()) {
        if (QScreen* screen = active->screen()) return screen;
    }
    return QGuiApplication::primaryScreen();
}

}  // namespace pole
