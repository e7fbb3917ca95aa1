#include "App/ui/App.h"
#include "Entry/RecordCheck.h"
#include "Records/ReferenceStore.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

namespace pole {
namespace {

// A database failure of the reference checks: the record stays as it is and
// the crew stays on the pole screen.
void reportCheckFailure(ScreenContext& context, const std::exception& error) {
    context.status().write(QStringLiteral("Record check failed: ") + ui::toQString(error.what()));
}

}  // namespace

// Every refusal in one dialog; then the warnings once per signature; then
// the circumference screening; then save and NOTES. Warnings and screening
// never stop the crew.
ui::Detached App::checkRecord() {
    if (!database()) co_return;
    const std::string refusal = recordRefusalText(current(), [] { return config::loadCustomFieldDefinitions(); });
    if (!refusal.empty()) {
        co_await showMessage(QStringLiteral("Required fields and validation"), ui::toQString(refusal));
        co_return;
    }

    RecordWarnings warnings;
    try {
        warnings = recordWarnings(current(), settings().effectiveCircumferenceWarningPercent,
                                  ReferenceStore(*database()).groundlineReference(current()));
    } catch (const std::exception& error) {
        reportCheckFailure(context(), error);
        co_return;
    }
    if (warningsDue(current(), warnings)) {
        co_await showMessage(QStringLiteral("Inspection warning \u2014 may continue"), ui::toQString(warnings.text));
        current().fields["warning_ack"] = warnings.signature;
    }

    ReferenceCheck screening;
    try {
        screening = ReferenceStore(*database()).checkCircumference(current());
    } catch (const std::exception& error) {
        reportCheckFailure(context(), error);
        co_return;
    }
    if (const auto notice = screeningNotice(screening, referenceWarnings.circumference))
        co_await showMessage(ui::toQString(notice->title), ui::toQString(notice->text));

    if (saveCurrentInspection()) showDocumentation();
}

}  // namespace pole
