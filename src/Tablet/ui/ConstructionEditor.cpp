/*
 * Runs the construction workflow on the open record and writes its selection back through a
 * callback. The workflow gets a copy of the present selection and the `save` function, which
 * checks that the same record is still being edited before it touches it.
 */
#include "Tablet/ui/ConstructionEditor.h"

#include "Configuration/Text.h"
#include "Documentation/ui/ConstructionWorkflow.h"
#include "Records/ConstructionEntry.h"
#include "Tablet/WorkspaceModel.h"
#include "UI/ui/Widgets.h"

#include <exception>
#include <memory>
#include <string>

namespace pole::ui {

ConstructionEditor::ConstructionEditor(EditorHost host, std::weak_ptr<WorkspaceModel> model, std::filesystem::path programFolder,
                                       std::shared_ptr<platform::DocumentOpener> documentOpener,
                                       std::function<void(QString)> reportRefusal)
    : host_(std::move(host)),
      model_(std::move(model)),
      programFolder_(std::move(programFolder)),
      documentOpener_(std::move(documentOpener)),
      reportRefusal_(std::move(reportRefusal)) {}

QCoro::Task<> ConstructionEditor::run() {
    const std::shared_ptr<WorkspaceModel> model = model_.lock();
    if (!model) co_return;
    // The selection goes into the open record; the draft is written after
    // the editor ends. A refusal is reported in the status line.
    const std::weak_ptr<WorkspaceModel> weak = model_;
    // The record's id is remembered at the start. If another record is open or editing has ended
    // when the workflow saves, the selection is refused without a message, so it cannot land in
    // the wrong record.
    const auto save = [weak, recordId = model->record().id, report = reportRefusal_](const ConstructionEntry& entry) {
        const auto model = weak.lock();
        if (!model || !model->isEditing() || model->record().id != recordId) return false;
        try {
            model->setConstruction(entry);
            return true;
        } catch (const std::exception& error) {
            // The exception ends here: the user reads the reason, and the workflow learns of the
            // failure from `false`.
            if (report) report(toQString(std::string("Construction codes were not saved: ") + error.what()));
            return false;
        }
    };
    // The coroutine's frame holds the workflow until its `run` has finished.
    const auto workflow = std::make_shared<ConstructionWorkflow>(host_.window, programFolder_,
                                                                 readConstructionSelection(model->record()),
                                                                 host_.showDialog, save, true, documentOpener_);
    co_await workflow->run();
}

}  // namespace pole::ui
