#pragma once

#include "Records/Cadastral.h"
#include "Records/Inspection.h"

#include <cstdint>
#include <map>
#include <string>

namespace pole {

// Everything that stands against completing the record, as one text: the
// header messages (location required), then each field message on a line
// of its own. Empty when the record may be completed.
std::string completionProblems(const Inspection& record);

// Whether the cadastral warning is to be shown for the record: the check
// applied, found the point not within tolerance, and the warning last
// dismissed for this record had another change key.
bool cadastralWarningDue(const CadastralReview& review, const std::map<std::int64_t, std::string>& dismissed,
                         std::int64_t recordId);

}  // namespace pole
