// The shipped "decay-v1.csv" loads, covers every circumference the
// calculator accepts, and a sample of its cells agrees with the
// section-modulus rule recomputed here by another method: polar integration
// ray by ray (the removed stretch of each ray found by bisection) in place
// of the generator's boundary integrals.
#include "Calculator/DecayReference.h"

#include "Configuration/Folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace {

using namespace pole::decay;
using std::numbers::pi;

const Reference& shipped() {
    static const Reference reference =
        loadDecayReference(readDecayReferenceText(pole::assetsDirectory() / "reference-data" / "decay-v1.csv"));
    return reference;
}

// Inside the removed part of a section of radius r, the area's side along +y.
using Removed = std::function<bool(double x, double y)>;

Removed removedRegion(const ReferenceRow& row, double r) {
    const double a = row.a / 10.0, b = row.b / 10.0;
    if (row.table == "T3") return [hole = r - a](double x, double y) { return x * x + y * y <= hole * hole; };
    if (row.table == "T4") {
        const double radius = a / 2, centre = r - b - radius;
        return [=](double x, double y) { return x * x + (y - centre) * (y - centre) <= radius * radius; };
    }
    // Exterior pocket: the segment beyond the chord of width a, and below
    // the chord a half ellipse of depth b.
    const double h = a / 2, c = std::sqrt(r * r - h * h);
    return [=](double x, double y) {
        if (y >= c) return true;
        const double p = (c - y) / b, q = x / h;
        return p * p + q * q <= 1;
    };
}

struct Moments {
    double area = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
};

// The remaining stretches of one ray: [0, r] less the removed ones, found by
// sampling and bisection.
std::vector<std::pair<double, double>> keptStretches(const Removed& removed, double r, double ct, double st) {
    constexpr int samples = 400;
    const auto cut = [&](double rho) { return removed(rho * ct, rho * st); };
    std::vector<std::pair<double, double>> kept;
    double start = 0;
    bool inside = cut(0);
    double previous = 0;
    for (int i = 1; i <= samples; ++i) {
        const double rho = r * i / samples;
        if (cut(rho) == inside) {
            previous = rho;
            continue;
        }
        double lo = previous, hi = rho;
        for (int k = 0; k < 60; ++k) {
            const double mid = (lo + hi) / 2;
            (cut(mid) == inside ? lo : hi) = mid;
        }
        if (!inside) kept.emplace_back(start, lo);
        start = lo;
        inside = !inside;
        previous = rho;
    }
    if (!inside) kept.emplace_back(start, r);
    return kept;
}

Moments remainingMoments(const Removed& removed, double r) {
    constexpr int rays = 8192;
    const double step = 2 * pi / rays;
    Moments m;
    for (int j = 0; j < rays; ++j) {
        const double t = (j + 0.5) * step, ct = std::cos(t), st = std::sin(t);
        for (const auto& [lo, hi] : keptStretches(removed, r, ct, st)) {
            const double p2 = (hi * hi - lo * lo) / 2, p3 = (hi * hi * hi - lo * lo * lo) / 3,
                         p4 = (std::pow(hi, 4) - std::pow(lo, 4)) / 4;
            m.area += p2 * step;
            m.x += p3 * ct * step;
            m.y += p3 * st * step;
            m.xx += p4 * ct * ct * step;
            m.yy += p4 * st * st * step;
            m.xy += p4 * ct * st * step;
        }
    }
    return m;
}

// Points of the outer circle that remain, with the ends of each removed
// arc found by bisection: the extreme fibres of the section lie among them.
std::vector<std::pair<double, double>> outerFibres(const Removed& removed, double r) {
    constexpr int samples = 8192;
    const auto at = [&](double t) { return std::pair{r * std::cos(t), r * std::sin(t)}; };
    const auto cut = [&](double t) {
        const auto [x, y] = at(t);
        return removed(x, y);
    };
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < samples; ++i) {
        const double t0 = 2 * pi * i / samples, t1 = 2 * pi * (i + 1) / samples;
        const bool c0 = cut(t0);
        if (!c0) points.push_back(at(t0));
        if (c0 == cut(t1)) continue;
        double lo = t0, hi = t1;
        for (int k = 0; k < 60; ++k) {
            const double mid = (lo + hi) / 2;
            (cut(mid) == c0 ? lo : hi) = mid;
        }
        points.push_back(at(c0 ? hi : lo));
    }
    return points;
}

// Circumference of the solid round section with the remaining section's
// smallest section modulus about an axis through its centroid.
double equivalentCircumference(const Removed& removed, double r) {
    const Moments m = remainingMoments(removed, r);
    const double gx = m.x / m.area, gy = m.y / m.area;
    const double ixx = m.yy - m.area * gy * gy, iyy = m.xx - m.area * gx * gx, ixy = m.xy - m.area * gx * gy;
    const auto fibres = outerFibres(removed, r);
    const auto modulus = [&](double theta) {
        const double nx = std::cos(theta), ny = std::sin(theta);
        double fibre = 0;
        for (const auto& [x, y] : fibres) fibre = std::max(fibre, std::abs((x - gx) * nx + (y - gy) * ny));
        return (iyy * nx * nx + 2 * ixy * nx * ny + ixx * ny * ny) / fibre;
    };
    constexpr int steps = 180;
    int best = 0;
    for (int i = 1; i < steps; ++i)
        if (modulus(i * pi / steps) < modulus(best * pi / steps)) best = i;
    double lo = (best - 1) * pi / steps, hi = (best + 1) * pi / steps;
    for (int k = 0; k < 50; ++k) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        (modulus(m1) < modulus(m2) ? hi : lo) = (modulus(m1) < modulus(m2) ? m2 : m1);
    }
    const double smallest = modulus((lo + hi) / 2);
    return 2 * pi * std::cbrt(4 * smallest / pi);
}

Kind kindOf(const std::string& table) {
    return table == "T2" ? Kind::ExteriorPocket : table == "T4" ? Kind::EnclosedPocket : Kind::HeartRot;
}

TEST(ShippedReference, LoadsAndCoversEveryCircumference) {
    const auto& reference = shipped();
    EXPECT_TRUE(reference.id.starts_with("DWKS1-"));
    for (std::int32_t c = 14; c <= 120; ++c) {
        for (const char* table : {"T1D", "T1E"}) {
            const auto value = referenceLookup(reference, table, c, 0, 0);
            ASSERT_TRUE(value) << table << " " << c;
            EXPECT_NEAR(*value / 10.0, c * std::cbrt(2.0 / 3.0), 0.05 + 1e-9) << table << " " << c;
        }
        // Every heart-rot shell that fits has its deduction.
        for (std::int32_t shell = 20; shell <= 45; shell += 5) {
            const Area area{3, shell, 0, 4, 'N'};
            EXPECT_EQ(referenceAvailable(c, area, reference), pole::decayAreaError(c, area).empty()) << c << " " << shell;
        }
    }
    // Widths offered at 40 inches: every whole inch below the diameter (12.7).
    std::vector<std::int32_t> widths;
    for (std::int32_t w = 10; w <= 120; w += 10) widths.push_back(w);
    EXPECT_EQ(tableValues(40, 1, 0, 0, reference), widths);
}

// A "-" cell breaks the fit rules at every circumference of its range, and
// a cell with a value fits at both ends of its range.
TEST(ShippedReference, DashCellsAreExactlyTheImpossibleOnes) {
    for (const auto& row : shipped().rows) {
        if (row.table == "T1D" || row.table == "T1E") {
            EXPECT_TRUE(row.value);
            continue;
        }
        const Area area{static_cast<std::int32_t>(kindOf(row.table)), row.a, row.b, 4, 'N'};
        if (row.value) {
            EXPECT_EQ(pole::decayAreaError(row.low, area), "") << row.table << " " << row.low << " " << row.a;
            EXPECT_EQ(pole::decayAreaError(row.high, area), "") << row.table << " " << row.high << " " << row.a;
        } else {
            for (std::int32_t c = row.low; c <= row.high; ++c)
                EXPECT_NE(pole::decayAreaError(c, area), "") << row.table << " " << c << " " << row.a << "/" << row.b;
        }
    }
}

TEST(ShippedReference, SampledCellsFollowTheSectionModulusRule) {
    std::vector<const ReferenceRow*> candidates;
    for (const auto& row : shipped().rows)
        if (row.value && row.table != "T1D" && row.table != "T1E") candidates.push_back(&row);
    ASSERT_FALSE(candidates.empty());
    std::mt19937 random(1730);
    std::vector<const ReferenceRow*> sample;
    for (const char* table : {"T2", "T3", "T4"}) {
        std::vector<const ReferenceRow*> ofTable;
        std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(ofTable),
                     [&](const ReferenceRow* row) { return row->table == table; });
        ASSERT_FALSE(ofTable.empty()) << table;
        for (int i = 0; i < 6; ++i) sample.push_back(ofTable[random() % ofTable.size()]);
    }
    for (const auto* row : sample) {
        for (const std::int32_t c : {row->low, row->high}) {
            const double r = c / (2 * pi);
            const double deduction = c - equivalentCircumference(removedRegion(*row, r), r);
            EXPECT_NEAR(*row->value / 10.0, deduction, 0.1)
                << row->table << " at " << c << " a " << row->a << " b " << row->b;
        }
    }
}

}  // namespace
