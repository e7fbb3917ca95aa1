/*
 * Passes each call of the workspace on to a shared controller, which holds the record model and
 * runs the dialogs; nothing is kept here but that pointer.
 */
#include "Tablet/ui/NativeTabletWorkspace.h"

#include "Tablet/ui/InlineEditor.h"
#include "Tablet/ui/WorkspaceController.h"

#include <utility>

namespace pole::ui {

NativeTabletWorkspace::NativeTabletWorkspace(WorkspaceContext context)
    : controller_(WorkspaceController::create(std::move(context))) {}

// Dropping the pointer is not enough: coroutines waiting on a dialog share the controller, so it
// may live on, and release() is what tells them to stop.
NativeTabletWorkspace::~NativeTabletWorkspace() {
    controller_->release();
}

void NativeTabletWorkspace::render() {
    controller_->render();
}

bool NativeTabletWorkspace::isEditing() const {
    return controller_->model().isEditing();
}

void NativeTabletWorkspace::requestLeave(std::string word) {
    controller_->finishEditing(std::move(word));
}

std::optional<Inspection> NativeTabletWorkspace::currentRecord() const {
    return controller_->model().currentRecord();
}

Inspection NativeTabletWorkspace::currentOrNewRecord() const {
    return controller_->model().currentOrNewRecord();
}

void NativeTabletWorkspace::tap(std::int64_t recordId, std::string key) {
    controller_->selectRow(recordId, std::move(key));
}

}  // namespace pole::ui
