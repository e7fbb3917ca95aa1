/*
 * Runs two editors of the workspace's open record, the decay calculator and the construction
 * selection, as coroutines on the workspace state. Each holds the state for as long as it waits,
 * and hands its dialog callbacks only a weak pointer, so a late callback finds the state gone
 * instead of keeping it alive. The calculator's result enters the record through its commit
 * callback; the construction workflow works through a save object built on the same record.
 */
#include "Calculator/CalculatorCommit.h"
#include "Calculator/DecayReference.h"
#include "Calculator/ui/DecayCalculator.h"
#include "Configuration/Text.h"
#include "Documentation/RecordConstructionSave.h"
#include "Documentation/ui/ConstructionWorkflow.h"
#include "Tablet/ui/NativeTabletWorkspace.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/Widgets.h"

#include <memory>

namespace pole::ui {

QCoro::Task<> NativeTabletWorkspace::State::editCalculator() {
    // Keeps the state in the coroutine frame across the waits below, even when every other owner
    // lets go of it meanwhile.
    const auto self = shared_from_this();
    const std::optional<int> original = parseDigits(inspectionFieldText(model.record(), "original"));
    const std::filesystem::path bulletin =
        context.programFolder / "circumferencevalidator" / "UEP_Bulletin_1730B-121.pdf";
    // The range includes its ends: 14 and 120 open the calculator, 13 and 121 lead to the bulletin
    // question.
    if (!original || *original < 14 || *original > 120) {
        const ContentDialogResult answer = co_await ask(QStringLiteral("No Circumference"), nullptr,
                                                        QStringLiteral("RUS 1730B-121"), {}, QStringLiteral("Dismiss"));
        // A bulletin that cannot be opened is not reported.
        if (answer == ContentDialogResult::Primary && !released) openReferenceDocument(context.services.documentOpener.get(), bulletin);
        co_return;
    }
    decay::Reference reference = decay::loadDecayReference(
        decay::readDecayReferenceText(context.programFolder / "reference-data" / "decay-v1.csv"));
    const std::weak_ptr<State> weak = weak_from_this();
    const auto commit = [weak](const DecayPlan& plan) {
        const auto state = weak.lock();
        // False tells the calculator that nothing was stored, because the state is gone or its
        // record was closed.
        if (!state || !state->model.isEditing()) return false;
        // A refusal (the notes limit) goes back to the calculator unchanged.
        decay::commitCalculatorResult(state->model.record(), plan.input, plan.evaluation);
        // Comes after the commit, so a result refused by an exception does not mark the drawing as
        // changed.
        state->model.setDrawingChanged(true);
        return true;
    };
    const auto calculator = std::make_shared<DecayCalculator>(context.window, bulletin, *original, std::move(reference),
                                                              commit, context.services.documentOpener);
    co_await context.showDialog(calculator->dialog());
}

QCoro::Task<> NativeTabletWorkspace::State::editConstruction() {
    const auto self = shared_from_this();
    // The selection goes into the open record; the draft is written after
    // the editor ends. A refusal is reported in the status line.
    const std::weak_ptr<State> weak = weak_from_this();
    RecordConstructionSave save(
        model.record(), [] { return true; },
        [weak](const std::string& text) {
            const auto state = weak.lock();
            // A message that arrives after the state or its label is gone is dropped.
            if (!state || !state->statusText) return;
            state->statusText->setText(toQString(text));
            state->statusText->setAccessibleDescription(state->statusText->text());
        });
    // Both the save object and the workflow are locals of this coroutine, so they last until run()
    // has finished.
    const auto workflow = std::make_shared<ConstructionWorkflow>(context.window, context.programFolder,
                                                                 readConstructionSelection(model.record()), context.showDialog,
                                                                 save, true, context.services.documentOpener);
    co_await workflow->run();
}

}  // namespace pole::ui
