#pragma once

#include <QMainWindow>

#include <functional>

namespace pole {

// The editor's main window. A close request asks `closeGuard` (a false
// answer cancels it); `closed` runs once the window has closed.
class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    EditorWindow(std::function<bool()> closeGuard, std::function<void()> closed);

    // Runs once, when the window is first activated (its frame is known by then).
    void setFirstActivation(std::function<void()> action) { firstActivation_ = std::move(action); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::function<void()> firstActivation_;
    std::function<bool()> closeGuard_;
    std::function<void()> closed_;
};

}  // namespace pole
