/*
 * Sorts what is wrong with a record into refusals that stop it, warnings that can be continued
 * past, and a notice from the circumference screening. recordWarnings builds its text together
 * with a signature of the values behind it, and warningsDue compares that signature with the one
 * held in "warning_ack". Nothing here writes to the record, so storing the acknowledgement is left
 * to the caller.
 */
#include "Entry/RecordCheck.h"

#include "Records/FieldRules.h"
#include "Records/HeaderRules.h"

#include <array>
#include <string_view>

namespace pole {

std::string recordRefusalText(const Inspection& record,
                              const std::function<std::vector<config::CustomField>()>& loadDefinitions) {
    std::string text = validateRecordHeader(record, true);
    for (const std::string& message : validateInspection(record)) text += message + "\n";
    // The try covers both the loading and the checks, so the first throw ends the loop and adds
    // one message; later custom fields are not looked at.
    try {
        for (const config::CustomField& field : loadDefinitions())
            config::validateCustomFieldValue(field, fieldValueText(field.controlType, field.slot, record), true);
    } catch (const std::exception& error) {
        text += std::string(error.what()) + "\n";
    }
    return text;
}

RecordWarnings recordWarnings(const Inspection& record, int warningPercent, const ReferenceCheck& groundline) {
    RecordWarnings warnings;
    for (const std::string& warning : effectiveCircumferenceWarnings(record, warningPercent, 1))
        warnings.text += warning + "\n";
    if (groundline.status == 2) warnings.text += groundline.message + "\n";
    static constexpr std::array<const char*, 8> keys{"original",    "effective", "decay_this", "decay_last",
                                                     "disposition", "species",   "class",      "height"};
    // A change to one of these values changes the signature, so a warning acknowledged earlier
    // becomes due again.
    for (const char* key : keys) warnings.signature += inspectionFieldText(record, key) + "|";
    // The percent is part of the signature too: an acknowledgement given at 10 does not count once
    // the setting is 15.
    warnings.signature += std::to_string(warningPercent) + groundline.message;
    return warnings;
}

bool warningsDue(const Inspection& record, const RecordWarnings& warnings) {
    return !warnings.text.empty() && inspectionFieldText(record, "warning_ack") != warnings.signature;
}

namespace {

constexpr std::string_view emptyReferenceTable = "Empty circumference reference CSV.";

}  // namespace

std::optional<ScreeningNotice> screeningNotice(const ReferenceCheck& screening, const std::string& referenceWarning) {
    switch (screening.status) {
    case 1:
        return std::nullopt;
    case 2:
        return ScreeningNotice{"Circumference out of range", screening.message};
    // Any status other than 1 or 2 counts as a check that could not be made.
    default: {
        std::string text = screening.message;
        // A table shipped without rows is nothing installed, which the
        // screening text already says; only a failed load is added.
        if (!referenceWarning.empty() && referenceWarning != emptyReferenceTable)
            text += " Reference loading: " + referenceWarning;
        return ScreeningNotice{"Circumference check unavailable", text};
    }
    }
}

}  // namespace pole
