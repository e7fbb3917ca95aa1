/*
 * Words the status line after a save, working in whole hundredths of an inch so that no rounding
 * enters the subtraction.
 */
#include "Entry/SaveStatus.h"

#include "Configuration/Text.h"
#include "Records/DecaySignature.h"

#include <fmt/format.h>

#include <cstdlib>

namespace pole {
namespace {

long long hundredthsOr0(const Inspection& record, const char* key) {
    return parseHundredths(inspectionFieldText(record, key)).value_or(0);
}

}  // namespace

std::optional<long long> expectedEffectiveHundredths(const Inspection& record) {
    const auto original = parseHundredths(inspectionFieldText(record, "original"));
    if (!original) return std::nullopt;
    // With 4000, 150 and 100 hundredths the result is 3750, shown as "37.50". Decay larger than
    // the original gives a negative result, which is not clamped.
    return *original - hundredthsOr0(record, "decay_last") - hundredthsOr0(record, "decay_this");
}

std::string savedStatusText(const Inspection& record) {
    if (decay::calculatorSignatureMatches(record))
        return "Saved locally. Effective circumference basis: " + inspectionFieldText(record, "effective_basis");
    const auto expected = expectedEffectiveHundredths(record);
    if (!expected) return "Saved locally.";
    // Whole inches without decimals; otherwise two, sign included ("-2.50").
    const std::string inches = *expected % 100 != 0
                                   ? fmt::format("{}{}.{:02}", *expected < 0 ? "-" : "", std::llabs(*expected) / 100,
                                                 std::llabs(*expected) % 100)
                                   : fmt::format("{}", *expected / 100);
    return "Saved locally. Expected effective circumference: " + inches + " inches.";
}

}  // namespace pole
