/*
 * Decides whether a record may be completed and whether its cadastral warning must be shown first.
 */
#include "Entry/RecordCompletion.h"

#include "Records/FieldRules.h"
#include "Records/HeaderRules.h"

namespace pole {

std::string completionProblems(const Inspection& record) {
    std::string problems = validateRecordHeader(record, true);
    for (const std::string& message : validateInspection(record)) problems += message + "\n";
    return problems;
}

bool cadastralWarningDue(const CadastralReview& review, const std::map<std::int64_t, std::string>& dismissed,
                         std::int64_t recordId) {
    if (!review.applies || review.check.status == CadastralStatus::Within) return false;
    const auto shown = dismissed.find(recordId);
    // A dismissal holds for one change key only, so the warning returns when the key differs. A
    // record without a dismissal compares as empty text.
    return (shown == dismissed.end() ? std::string() : shown->second) != review.changeKey;
}

}  // namespace pole
