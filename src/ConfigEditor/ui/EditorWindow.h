#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

namespace pole {

// The editor's main window. A close request asks `closeGuard` (a false
// answer cancels it); `closed` runs once the window has closed.
class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    EditorWindow(std::function<bool()> closeGuard, std::function<void()> closed);

    // Runs once, when the window is first activated (its frame is known by then).
    void setFirstActivation(std::function<void()> action) { firstActivation_ = std::move(action); }

    // Makes `size` the window's least size, growing it where it is smaller
    // and keeping it on the screen where it fits; releaseLeastSize gives the
    // window back the size and place it had before.
    void holdLeastSize(QSize size);
    void releaseLeastSize();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Gives the window the content size and the frame's top-left corner,
    // made smaller where it is larger than the screen's work area and may
    // be, and moved so that it lies, frame and all, within the area where it
    // fits. A maximised window stays as it is.
    void place(QSize size, QPoint at);

    std::function<void()> firstActivation_;
    std::optional<QRect> heldFrom_;
    std::function<bool()> closeGuard_;
    std::function<void()> closed_;
};

}  // namespace pole
