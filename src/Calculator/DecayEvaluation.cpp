#include "Calculator/DecayEvaluation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pole::decay {

namespace {

constexpr int contourSegments = 4096;
using std::numbers::pi;

// Mean share of the depth over a partial shell rot's arc. The inner contour
// runs through 4097 points s = i / 4096 at radius r - w(s) d, where the
// taper w fades the decay in and out over the first and last fifth of the
// arc; the mean is taken segment by segment (trapezoids).
double meanTaper() {
    static const double mean = [] {
        const auto taper = [](int i) {
            const double s = static_cast<double>(i) / contourSegments;
            const double edge = std::min(s, 1 - s);
            return edge >= 0.2 ? 1.0 : (1 - std::cos(pi * edge / 0.2)) / 2;
        };
        double sum = 0;
        for (int i = 0; i < contourSegments; ++i) sum += (taper(i) + taper(i + 1)) / 2;
        return sum / contourSegments;
    }();
    return mean;
}

// A dimension in tenths rounded up or down to whole inches.
std::int32_t roundedUp(std::int32_t tenths) { return (tenths + 9) / 10 * 10; }
std::int32_t roundedDown(std::int32_t tenths) { return tenths / 10 * 10; }

Deduction tableDeduction(const Reference& reference, const char* table, std::int32_t original, std::int32_t a,
                         std::int32_t b) {
    const auto value = referenceLookup(reference, table, original, a, b);
    if (!value) return {};
    return {*value / 10.0, 0};
}

}  // namespace

std::int32_t dispositionCap(std::int32_t rank, std::int32_t original) {
    const std::int32_t percent = rank == 2 ? 50 : 66;
    return (percent * original - 1) / 100;
}

Deduction areaDeduction(std::int32_t original, const Area& area, const Reference& reference) {
    const double circumference = original;
    switch (static_cast<Kind>(area.kind)) {
    case Kind::ShellRot: {
        const double depth = area.first / 10.0;
        if (area.coverage == 4) return {2 * pi * depth, 0};
        // The outer arc less the inner contour measured along the arc: the
        // depth integrated over the arc. The contour's radial travel at the
        // tapered ends is not counted, so a deeper decay never deducts less.
        const double u = area.coverage * 2 * pi / 4;
        return {u * depth * meanTaper(), 0};
    }
    case Kind::ExteriorPocket:
        return tableDeduction(reference, "T2", original, roundedUp(area.first), roundedUp(area.second));
    case Kind::EnclosedPocket:
        return tableDeduction(reference, "T4", original, roundedUp(area.first), roundedDown(area.second));
    case Kind::HeartRot: {
        const std::int32_t shell = area.first;
        if (shell <= 10) return {0.5 * circumference, 2};
        if (shell < 20) return {static_cast<double>((34 * original + 99) / 100), 1};
        return tableDeduction(reference, "T3", original, std::min(shell / 5 * 5, 45), 0);
    }
    }
    return {};
}

Evaluation evaluateCalculator(const Input& input, const Reference& reference) {
    Evaluation result;
    result.referenceId = reference.id;
    const std::int32_t original = input.original;
    if (original < 14 || original > 120 || input.areas.empty() || input.areas.size() > maximumAreas) {
        result.complete = false;
        result.referencesAvailable = false;
        return result;
    }
    std::int32_t rule = 0;
    for (const auto& area : input.areas) {
        if (!decayAreaError(original, area).empty()) {
            result.complete = false;
            result.referencesAvailable = false;
            continue;
        }
        const auto deduction = areaDeduction(original, area, reference);
        rule = std::max(rule, deduction.rule);
        if (deduction.inches)
            result.totalDeduction += *deduction.inches;
        else
            result.referencesAvailable = false;
    }
    result.table1Minimum = referenceLookup(reference, input.table1Variant ? "T1E" : "T1D", original, 0, 0);
    if (result.complete && result.referencesAvailable) {
        const double left = std::max(original - result.totalDeduction, 0.0);
        const auto remaining = static_cast<std::int32_t>(std::floor(left + 0.0000001));
        if (remaining * 100 < original * 50)
            rule = 2;
        else if (result.table1Minimum && remaining * 10 <= *result.table1Minimum)
            rule = std::max(rule, 1);
        result.remaining = remaining;
        result.effective = rule == 0 ? remaining : std::min(remaining, dispositionCap(rule, original));
    }
    result.disposition = rule == 2 ? "DANGER" : rule == 1 ? "REJECT" : "";
    return result;
}

}  // namespace pole::decay
