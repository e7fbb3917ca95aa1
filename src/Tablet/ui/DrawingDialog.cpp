#include "Tablet/ui/NativeTabletWorkspace.h"

#include <stdexcept>

namespace pole::ui {

QCoro::Task<> NativeTabletWorkspace::State::drawingDialog() {
    throw std::runtime_error("No native editor is registered for this field.");
    co_return;
}

}  // namespace pole::ui
