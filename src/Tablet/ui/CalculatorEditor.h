#pragma once

#include "Tablet/ui/EditorHost.h"

#include <filesystem>
#include <memory>

namespace pole::platform {
class DocumentOpener;
}

namespace pole {
class WorkspaceModel;
}  // namespace pole

namespace pole::ui {

// The decay calculator of the open record: its result goes into the record
// while the record is open. Without an original circumference it offers the
// bulletin instead.
class CalculatorEditor {
public:
    CalculatorEditor(EditorHost host, std::weak_ptr<WorkspaceModel> model, std::filesystem::path programFolder,
                     std::shared_ptr<platform::DocumentOpener> documentOpener);

    QCoro::Task<> run();

private:
    EditorHost host_;
    std::weak_ptr<WorkspaceModel> model_;
    std::filesystem::path programFolder_;
    std::shared_ptr<platform::DocumentOpener> documentOpener_;
};

}  // namespace pole::ui
