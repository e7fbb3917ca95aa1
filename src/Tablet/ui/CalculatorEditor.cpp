/*
 * Runs the decay calculator for the open record as one coroutine. run() takes the original
 * circumference from the record and, when it is missing or outside 14 to 120, offers the bulletin
 * and ends. Otherwise it loads the reference data and shows the calculator, whose result comes
 * back through a callback that writes it to the model.
 */
#include "Tablet/ui/CalculatorEditor.h"

#include "Calculator/DecayReference.h"
#include "Calculator/ui/DecayCalculator.h"
#include "Configuration/Text.h"
#include "Tablet/WorkspaceModel.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/Widgets.h"

#include <memory>

namespace pole::ui {

CalculatorEditor::CalculatorEditor(EditorHost host, std::weak_ptr<WorkspaceModel> model,
                                   std::filesystem::path programFolder,
                                   std::shared_ptr<platform::DocumentOpener> documentOpener)
    : host_(std::move(host)),
      model_(std::move(model)),
      programFolder_(std::move(programFolder)),
      documentOpener_(std::move(documentOpener)) {}

QCoro::Task<> CalculatorEditor::run() {
    const std::shared_ptr<WorkspaceModel> model = model_.lock();
    if (!model) co_return;
    const std::optional<int> original = parseDigits(inspectionFieldText(model->record(), "original"));
    const std::filesystem::path bulletin = programFolder_ / "circumferencevalidator" / "UEP_Bulletin_1730B-121.pdf";
    // Both bounds pass: 14 and 120 go on to the calculator, while 13 and 121 stop here. The test
    // for no value comes first, so the optional is not read empty.
    if (!original || *original < 14 || *original > 120) {
        const ContentDialogResult answer = co_await host_.ask(QStringLiteral("No Circumference"), nullptr,
                                                              QStringLiteral("RUS 1730B-121"), {}, QStringLiteral("Dismiss"),
                                                              ContentDialogButton::None);
        // A bulletin that cannot be opened is not reported.
        if (answer == ContentDialogResult::Primary && !host_.released())
            openReferenceDocument(documentOpener_.get(), bulletin);
        co_return;
    }
    decay::Reference reference = decay::loadDecayReference(
        decay::readDecayReferenceText(programFolder_ / "reference-data" / "decay-v1.csv"));
    const std::weak_ptr<WorkspaceModel> weak = model_;
    // Answers true only once the result is in the record. The model is locked and asked again at
    // each call, since the record may have closed while the calculator was shown.
    const auto commit = [weak](const DecayPlan& plan) {
        const auto model = weak.lock();
        if (!model || !model->isEditing()) return false;
        // A refusal (the notes limit) goes back to the calculator unchanged.
        model->commitCalculator(plan.input, plan.evaluation);
        return true;
    };
    // The local shared pointer keeps the calculator alive while the coroutine waits for its
    // dialog.
    const auto calculator = std::make_shared<DecayCalculator>(host_.window, bulletin, *original, std::move(reference),
                                                              commit, documentOpener_);
    co_await host_.showDialog(calculator->dialog());
}

}  // namespace pole::ui
