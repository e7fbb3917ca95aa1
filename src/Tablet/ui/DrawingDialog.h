#pragma once

#include "Tablet/ui/EditorHost.h"

#include <filesystem>
#include <memory>

namespace pole {
class WorkspaceModel;
}  // namespace pole

namespace pole::ui {

// The groundline drawing of the open record: strokes over the calculator's
// diagram, or over the saved bitmap (then a new bitmap at once).
class DrawingDialog {
public:
    DrawingDialog(EditorHost host, std::weak_ptr<WorkspaceModel> model, std::filesystem::path dataFolder);

    QCoro::Task<> run();

private:
    EditorHost host_;
    std::weak_ptr<WorkspaceModel> model_;
    std::filesystem::path dataFolder_;
};

}  // namespace pole::ui
