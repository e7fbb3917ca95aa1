#include "Tablet/ui/ConstructionEditor.h"

#include "Configuration/Text.h"
#include "Documentation/RecordConstructionSave.h"
#include "Documentation/ui/ConstructionWorkflow.h"
#include "UI/ui/Widgets.h"

#include <memory>

namespace pole::ui {

ConstructionEditor::ConstructionEditor(EditorHost host, Inspection& record, std::filesystem::path programFolder,
                                       std::shared_ptr<platform::DocumentOpener> documentOpener,
                                       std::function<void(QString)> reportRefusal)
    : host_(std::move(host)),
      record_(record),
      programFolder_(std::move(programFolder)),
      documentOpener_(std::move(documentOpener)),
      reportRefusal_(std::move(reportRefusal)) {}

QCoro::Task<> ConstructionEditor::run() {
    // The selection goes into the open record; the draft is written after
    // the editor ends. A refusal is reported in the status line.
    RecordConstructionSave save(
        record_, [] { return true; },
        [report = reportRefusal_](const std::string& text) {
            if (report) report(toQString(text));
        });
    const auto workflow = std::make_shared<ConstructionWorkflow>(host_.window, programFolder_,
                                                                 readConstructionSelection(record_), host_.showDialog,
                                                                 save, true, documentOpener_);
    co_await workflow->run();
}

}  // namespace pole::ui
