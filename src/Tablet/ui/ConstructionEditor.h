#pragma once

#include "Records/Inspection.h"
#include "Tablet/ui/EditorHost.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace pole::platform {
class DocumentOpener;
}

namespace pole {
class WorkspaceModel;
}  // namespace pole

namespace pole::ui {

// The construction codes of the open record, chosen in the construction
// workflow; a refusal goes to `reportRefusal`.
class ConstructionEditor {
public:
    ConstructionEditor(EditorHost host, std::weak_ptr<WorkspaceModel> model, std::filesystem::path programFolder,
                       std::shared_ptr<platform::DocumentOpener> documentOpener,
                       std::function<void(QString)> reportRefusal);

    QCoro::Task<> run();

private:
    EditorHost host_;
    std::weak_ptr<WorkspaceModel> model_;
    std::filesystem::path programFolder_;
    std::shared_ptr<platform::DocumentOpener> documentOpener_;
    std::function<void(QString)> reportRefusal_;
};

}  // namespace pole::ui
