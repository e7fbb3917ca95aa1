#include "Records/DecaySignature.h"

namespace pole::decay {

bool calculatorSignatureMatches(const Inspection& record) {
    const auto basis = inspectionFieldText(record, "effective_basis");
    if (basis != "calculator-deduction" && basis != "disposition-assigned") return false;
    const auto current = inspectionFieldText(record, "original") + "|" + inspectionFieldText(record, "effective") +
                         "|" + inspectionFieldText(record, "disposition");
    return inspectionFieldText(record, "calculator_signature") == current;
}

}  // namespace pole::decay
