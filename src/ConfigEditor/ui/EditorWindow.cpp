#include "ConfigEditor/ui/EditorWindow.h"

#include <QCloseEvent>

#include <utility>

namespace pole {

EditorWindow::EditorWindow(std::function<bool()> closeGuard, std::function<void()> closed)
    : closeGuard_(std::move(closeGuard)), closed_(std::move(closed)) {}

void EditorWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && firstActivation_) {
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

}  // namespace pole
