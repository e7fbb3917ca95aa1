/*
 * Takes the current record through a row of gates and then marks it completed. A running
 * operation, a closed database, a completion problem or a drawing that cannot be saved ends the
 * attempt; the cadastral check only warns. The record is completed in the database first and in
 * memory after that, and then the home screen follows.
 */
#include "App/ui/RecordEntry.h"
#include "App/ui/ScreenContext.h"
#include "Documentation/ui/RecordDrawing.h"
#include "Entry/RecordCompletion.h"
#include "Records/CadastralStore.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

namespace pole {

Detached RecordEntry::completeInspection() {
    if (context_.busy()) {
        context_.status().show(QStringLiteral("Wait for GPS or camera operation to finish."));
        co_return;
    }
    if (!context_.database()) co_return;
    const std::string problems = completionProblems(context_.current());
    if (!problems.empty()) {
        co_await context_.showMessage(QStringLiteral("Cannot complete inspection"), ui::toQString(problems));
        co_return;
    }
    const DeviceSettings& settings = context_.settings();
    const CadastralReview review = checkCadastralLocation(CadastralStore(*context_.database()), context_.current(),
                                                          settings.checkGpsCadastral, settings.gpsToleranceMeters);
    if (cadastralWarningDue(review, gps_.gpsWarningsShown, context_.current().id)) {
        // The id is taken before the wait, so the change key is filed under the record the warning
        // was about.
        const std::int64_t recordId = context_.current().id;
        co_await context_.showMessage(QStringLiteral("GPS/Cadastral warning - may continue"),
                                      ui::toQString(review.check.message));
        gps_.gpsWarningsShown[recordId] = review.changeKey;
    }
    context_.actions().showWeatherStatus();
    if (!saveDrawing(inspectionFieldText(context_.current(), "drawing_strokes"))) co_return;
    try {
        context_.database()->completeInspection(context_.current());
        // Reached only when the database call did not throw; after a failure the record in memory
        // keeps its status and the screen stays.
        context_.record().prepare({"status", [](Inspection& record) { record.status = InspectionStatus::Completed; }});
        if (flow_.drawing) flow_.drawing->close();
        context_.navigator().showHome(std::nullopt);
        context_.status().show(QStringLiteral("Inspection saved."));
    } catch (const std::exception& error) {
        context_.status().show(ui::toQString(error.what()));
    }
}

}  // namespace pole
