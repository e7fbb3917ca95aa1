#include "App/ReferenceWarnings.h"
#include "App/ui/RecordEntry.h"
#include "App/ui/ScreenContext.h"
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
Detached RecordEntry::checkRecord() {
    if (!context_.database()) co_return;
    const std::string refusal =
        recordRefusalText(context_.current(), [] { return config::loadCustomFieldDefinitions(); });
    if (!refusal.empty()) {
        co_await context_.showMessage(QStringLiteral("Required fields and validation"), ui::toQString(refusal));
        co_return;
    }

    RecordWarnings warnings;
    try {
        warnings = recordWarnings(context_.current(), context_.settings().effectiveCircumferenceWarningPercent,
                                  ReferenceStore(*context_.database()).groundlineReference(context_.current()));
    } catch (const std::exception& error) {
        reportCheckFailure(context_, error);
        co_return;
    }
    if (warningsDue(context_.current(), warnings)) {
        co_await context_.showMessage(QStringLiteral("Inspection warning \u2014 may continue"),
                                      ui::toQString(warnings.text));
        context_.record().prepare(fieldChange("warning_ack", warnings.signature));
    }

    ReferenceCheck screening;
    try {
        screening = ReferenceStore(*context_.database()).checkCircumference(context_.current());
    } catch (const std::exception& error) {
        reportCheckFailure(context_, error);
        co_return;
    }
    if (const auto notice = screeningNotice(screening, warnings_.circumference))
        co_await context_.showMessage(ui::toQString(notice->title), ui::toQString(notice->text));

    if (saveCurrentInspection()) showDocumentation();
}

}  // namespace pole
