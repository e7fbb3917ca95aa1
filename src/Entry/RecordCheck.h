#pragma once

#include "Configuration/CustomFields.h"
#include "Records/Inspection.h"
#include "Records/ReferenceData.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// Everything that stops the record from going on, as one text: the header
// messages with the location required (one run, each ending ". "), then
// each field rule's message on a line of its own, then the first custom
// field that fails (or the failure to load their definitions). Empty when
// the record passes.
std::string recordRefusalText(const Inspection& record,
                              const std::function<std::vector<config::CustomField>()>& loadDefinitions);

// The warnings the crew may continue past, and the signature of the values
// they depend on: original|effective|decay_this|decay_last|disposition|
// species|class|height| then the percent and the groundline text.
struct RecordWarnings {
    std::string text;
    std::string signature;
};
RecordWarnings recordWarnings(const Inspection& record, int warningPercent, const ReferenceCheck& groundline);

// Shown when there is something to warn about and "warning_ack" does not
// already hold this signature.
bool warningsDue(const Inspection& record, const RecordWarnings& warnings);

// The dialog the circumference screening asks for: out of range, or no
// reference (with the start-up loading failure when there was one); none
// within range.
struct ScreeningNotice {
    std::string title;
    std::string text;
};
std::optional<ScreeningNotice> screeningNotice(const ReferenceCheck& screening, const std::string& referenceWarning);

}  // namespace pole
