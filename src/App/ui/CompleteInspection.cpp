#include "App/ui/App.h"
#include "App/ui/DocumentationScreen.h"
#include "Documentation/ui/RecordDrawing.h"
#include "Entry/RecordCompletion.h"
#include "Records/CadastralStore.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

namespace pole {

ui::Detached App::completeInspection() {
    if (busy()) {
        status().show(QStringLiteral("Wait for GPS or camera operation to finish."));
        co_return;
    }
    if (!database()) co_return;
    const std::string problems = completionProblems(current());
    if (!problems.empty()) {
        co_await showMessage(QStringLiteral("Cannot complete inspection"), ui::toQString(problems));
        co_return;
    }
    const CadastralReview review = checkCadastralLocation(CadastralStore(*database()), current(),
                                                          settings().checkGpsCadastral, settings().gpsToleranceMeters);
    if (cadastralWarningDue(review, gps.gpsWarningsShown, current().id)) {
        const std::int64_t recordId = current().id;
        co_await showMessage(QStringLiteral("GPS/Cadastral warning - may continue"),
                             ui::toQString(review.check.message));
        gps.gpsWarningsShown[recordId] = review.changeKey;
    }
    showWeatherStatus();
    saveDrawing(inspectionFieldText(current(), "drawing_strokes"));
    if (drawing.saveFailed) co_return;
    try {
        database()->completeInspection(current());
        current().status = InspectionStatus::Completed;
        if (recordFlow.drawing) recordFlow.drawing->close();
        showHome(std::nullopt);
        status().show(QStringLiteral("Inspection saved."));
    } catch (const std::exception& error) {
        status().show(ui::toQString(error.what()));
    }
}

}  // namespace pole
