#include "Tablet/ui/NativeTabletWorkspace.h"

#include <stdexcept>
#include <utility>

namespace pole::ui {

QCoro::Task<> NativeTabletWorkspace::State::editField(std::string key) {
    if (key == "images") {
        co_await imagesDialog();
        co_return;
    }
    if (key == "diagram") {
        co_await drawingDialog();
        co_return;
    }
    throw std::runtime_error("No native editor is registered for this field.");
}

}  // namespace pole::ui
