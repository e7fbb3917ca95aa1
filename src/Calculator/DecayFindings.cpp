/*
 * Writes decay areas as short text for the notes, and reduces a record's disposition and
 * circumference fields to values that can be compared. findingsText builds on areaFinding, so a
 * single unknown kind makes the whole text fail with its exception.
 */
#include "Calculator/DecayEvaluation.h"

#include <stdexcept>

namespace pole::decay {

std::string areaFinding(const Area& area) {
    const auto first = tenthsText(area.first);
    const auto second = tenthsText(area.second);
    switch (area.kind) {
    case static_cast<std::int32_t>(Kind::ShellRot):
        return "SR " + first + " in";
    case static_cast<std::int32_t>(Kind::ExteriorPocket):
        return "DP " + first + " in X " + second + " in";
    case static_cast<std::int32_t>(Kind::EnclosedPocket):
        return "EP " + first + " in VOID " + second + " in SHELL";
    case static_cast<std::int32_t>(Kind::HeartRot):
        return "HR " + first + " in SHELL";
    default:
        throw std::invalid_argument("Unknown decay type");
    }
}

std::string findingsText(const Input& input) {
    std::string text;
    for (const auto& area : input.areas) {
        // The separator goes in only once there is text, so no areas give an empty string and one
        // area gives no "; ".
        if (!text.empty()) text += "; ";
        text += areaFinding(area);
    }
    return text;
}

}  // namespace pole::decay

namespace pole {

// Matching is exact, including case. The numbers agree with Deduction's rule and dispositionCap's
// rank, and a higher one is more severe.
std::int32_t dispositionRank(std::string_view disposition) {
    if (disposition == "DANGER") return 2;
    if (disposition == "REJECT") return 1;
    return 0;
}

std::string decayStateKey(const Inspection& record) {
    // The bars keep neighbouring fields apart, so 40 and 3 do not join into the same key as 4 and
    // 03.
    return inspectionFieldText(record, "original") + "|" + inspectionFieldText(record, "effective") + "|" +
           inspectionFieldText(record, "disposition");
}

}  // namespace pole
