/*
 * Checks how decay areas become a deduction, a remaining and effective circumference, and a
 * disposition. A small reference table is loaded from text, areaDeduction prices single areas from
 * it or by a fixed rule, and evaluateCalculator adds the results and applies the limits. Missing
 * cells and refused areas must leave the numbers empty, though a heart rot rule may still set a
 * disposition. Partial shell rot is compared with a separate numerical integration. The last tests
 * cover the findings text and the signature that ties a record to its calculated values.
 */
#include "Calculator/DecayEvaluation.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

using namespace pole::decay;
using norv::test::refusalOf;
using std::numbers::pi;

// A small reference for 40-inch poles: Table 1 at 33.0 inches (330 tenths)
// or, in `variant`, at 32.9.
Reference smallReference(const char* table1 = "33", const char* variant = "32.9") {
    // Columns low and high bound the original circumference; a and b are the rounded dimensions.
    // The cells are sparse and one holds "-", so tests can reach both an absent cell and one
    // without a value.
    return loadDecayReference(std::string("# test cells\ntable,low,high,a,b,value\n") + "T1D,14,120,0,0," + table1 +
                              "\nT1E,14,120,0,0," + variant +
                              "\nT2,30,50,3,1,2.5\nT2,40,40,3,2,10\nT2,40,40,4,4,50\nT2,40,40,5,1,-\n"
                              "T3,40,40,2,0,3.2\nT3,40,40,4.5,0,9.8\nT4,40,40,3,1,11\n");
}

Input input40(std::vector<Area> areas) { return Input{40, false, std::move(areas)}; }

TEST(DecayEvaluation, WorkedExamples) {
    struct Case {
        const char* name;
        Reference reference;
        std::vector<Area> areas;
        double total;
        // Whole inches, rounded down: 40 - 6.283 = 33.717 is expected as 33. An empty optional
        // would mean that no value could be worked out.
        std::optional<std::int32_t> remaining, effective;
        const char* disposition;
    };
    // A disposition also caps the effective value: REJECT brings it to 26, under 66 % of 40
    // (26.4), and DANGER to 19, under half. The pockets deducting 21 add 10 from T2 and 11 from
    // T4. A deduction of 50 leaves 0, not a negative remainder.
    const Case cases[] = {
        // 40 - 2 pi = 33.7: no 50 % rule, Table 1 decides.
        {"full shell rot, Table 1 at 33.0", smallReference("33"), {{0, 10, 0, 4, 'N'}}, 2 * pi, 33, 26, "REJECT"},
        {"full shell rot, Table 1 at 32.9", smallReference("32.9"), {{0, 10, 0, 4, 'N'}}, 2 * pi, 33, 33, ""},
        // 34 % of 40 rounded up is 14; 26 is below 66 % already.
        {"heart rot 1.2 in shell", smallReference("25"), {{3, 12, 0, 4, 'N'}}, 14, 26, 26, "REJECT"},
        // 20 of 40 remains: not below half, but the area forces DANGER.
        {"heart rot 1.0 in shell", smallReference("25"), {{3, 10, 0, 4, 'N'}}, 20, 20, 19, "DANGER"},
        {"heart rot 0.5 in shell", smallReference("25"), {{3, 5, 0, 4, 'N'}}, 20, 20, 19, "DANGER"},
        {"deductions of 21", smallReference("25"), {{1, 30, 20, 4, 'N'}, {2, 30, 10, 4, 'S'}}, 21, 19, 19, "DANGER"},
        {"deductions above the original", smallReference(), {{1, 40, 40, 4, 'E'}}, 50, 0, 0, "DANGER"},
        // Identical areas each count: 2 x 6.283 leaves 27.4.
        {"two identical shell rots", smallReference("25"), {{0, 10, 0, 4, 'N'}, {0, 10, 0, 4, 'N'}}, 4 * pi, 27, 27, ""},
    };
    for (const auto& c : cases) {
        const auto result = evaluateCalculator(input40(c.areas), c.reference);
        EXPECT_TRUE(result.complete && result.referencesAvailable) << c.name;
        EXPECT_NEAR(result.totalDeduction, c.total, 1e-9) << c.name;
        EXPECT_EQ(result.remaining, c.remaining) << c.name;
        EXPECT_EQ(result.effective, c.effective) << c.name;
        EXPECT_EQ(result.disposition, c.disposition) << c.name;
        EXPECT_EQ(result.referenceId, c.reference.id) << c.name;
    }
}

TEST(DecayEvaluation, TableLookupsRoundTheDimensions) {
    const auto reference = smallReference();
    struct Case {
        Area area;
        std::optional<double> inches;
        // 0 means a table lookup, even one that finds nothing; 1 is the 34 % rule and 2 the half
        // rule for heart rot with a shell of 1.0 in or less.
        std::int32_t rule;
    };
    // Rounding goes towards the worse decay: pocket widths, depths and diameters up to whole
    // inches, sound shell down. Heart rot shell goes down in half inches, so 2.3 uses the 2.0 cell
    // and 4.8 the 4.5 cell. A missing cell gives no value; a neighbouring one is not used instead.
    const Case cases[] = {
        {{3, 23, 0, 4, 'N'}, 3.2, 0},   // shell down to 2.0
        {{3, 48, 0, 4, 'N'}, 9.8, 0},   // at most 4.5
        {{3, 45, 0, 4, 'N'}, 9.8, 0},
        {{3, 19, 0, 4, 'N'}, 14, 1},    // below 2.0: 34 % rule
        {{3, 11, 0, 4, 'N'}, 14, 1},
        {{3, 10, 0, 4, 'N'}, 20, 2},
        {{1, 21, 10, 4, 'W'}, 2.5, 0},  // width and depth up to 3 x 1
        {{1, 30, 1, 4, 'W'}, 2.5, 0},
        {{1, 31, 10, 4, 'W'}, {}, 0},   // 4 x 1 has no cell
        {{1, 50, 10, 4, 'W'}, {}, 0},   // "-"
        {{2, 21, 19, 4, 'S'}, 11, 0},   // diameter up to 3, shell down to 1
        {{2, 30, 20, 4, 'S'}, {}, 0},
        {{3, 25, 0, 4, 'N'}, {}, 0},    // no T3 cell at 2.5
    };
    for (const auto& c : cases) {
        const auto deduction = areaDeduction(40, c.area, reference);
        EXPECT_EQ(deduction.inches, c.inches) << c.area.kind << " " << c.area.first << "/" << c.area.second;
        EXPECT_EQ(deduction.rule, c.rule) << c.area.kind << " " << c.area.first;
    }
    // The exterior-pocket cell covers 30 to 50 inches only.
    EXPECT_EQ(areaDeduction(29, {1, 30, 10, 4, 'N'}, reference).inches, std::nullopt);
    // The upper bound of a cell's range is inclusive: 50 still finds the 30 to 50 cell.
    EXPECT_EQ(areaDeduction(50, {1, 30, 10, 4, 'N'}, reference).inches, 2.5);
}

TEST(DecayEvaluation, IncompleteInputsHaveNoEffectiveValue) {
    const auto reference = smallReference();
    // One more than the accepted 32. The parentheses matter: they ask for 33 copies of the area.
    const std::vector<Area> many(33, Area{0, 1, 0, 4, 'N'});
    struct Case {
        const char* name;
        Input input;
        // complete says that the input itself is acceptable; available says that each deduction
        // was also found. An input that is not complete reports both as false.
        bool complete, available;
        const char* disposition;
    };
    // Heart rot rules need no table cell, so they can set DANGER or REJECT while remaining and
    // effective stay empty.
    const Case cases[] = {
        {"no area", input40({}), false, false, ""},
        {"33 areas", input40(many), false, false, ""},
        {"original 13", Input{13, false, {{0, 1, 0, 4, 'N'}}}, false, false, ""},
        {"an area that does not fit", input40({{0, 70, 0, 4, 'N'}}), false, false, ""},
        {"no table value", input40({{1, 50, 10, 4, 'N'}}), true, false, ""},
        // A thin-shell heart rot decides even when another area is refused.
        {"thin heart rot with a bad area", input40({{3, 10, 0, 4, 'N'}, {1, 10, 10, 4, 'X'}}), false, false, "DANGER"},
        {"1.5 in heart rot without a cell", input40({{3, 15, 0, 4, 'N'}, {1, 50, 10, 4, 'N'}}), true, false,
         "REJECT"},
    };
    for (const auto& c : cases) {
        const auto result = evaluateCalculator(c.input, reference);
        EXPECT_EQ(result.complete, c.complete) << c.name;
        EXPECT_EQ(result.referencesAvailable, c.available) << c.name;
        EXPECT_EQ(result.remaining, std::nullopt) << c.name;
        EXPECT_EQ(result.effective, std::nullopt) << c.name;
        EXPECT_EQ(result.disposition, c.disposition) << c.name;
    }
    // The limit itself is accepted: 32 rings of 0.1 in deduct 32 x 0.628 = 20.106, and 19.894
    // rounds down to 19.
    EXPECT_EQ(evaluateCalculator(input40(std::vector<Area>(32, Area{0, 1, 0, 4, 'N'})), reference).remaining, 19);
}

TEST(DecayEvaluation, Table1VariantChoosesT1E) {
    // One full shell rot leaves 33: at or below 33.0 rejects, 32.9 does not.
    const auto reference = smallReference("32.9", "33");
    Input input = input40({{0, 10, 0, 4, 'N'}});
    // The minimum is held in tenths, so 32.9 is 329. It is compared with the rounded-down 33,
    // since 33.717 would pass both limits and the variant would make no difference.
    EXPECT_EQ(evaluateCalculator(input, reference).table1Minimum, 329);
    EXPECT_EQ(evaluateCalculator(input, reference).disposition, "");
    input.table1Variant = true;
    EXPECT_EQ(evaluateCalculator(input, reference).table1Minimum, 330);
    EXPECT_EQ(evaluateCalculator(input, reference).disposition, "REJECT");
}

// Depth of the decay under the tapered inner contour integrated along the
// arc, by composite Simpson integration over s in [0, 1] (angle s u).
double depthAlongArc(double depth, double u) {
    // Depth rises along a half cosine over the first fifth of the arc, stays full, and falls over
    // the last fifth. At s = 0.1 it is half the full depth. The mean is 0.6 + 2 x 0.1 = 0.8.
    const auto taper = [](double s) {
        const double edge = std::min(s, 1 - s);
        return edge >= 0.2 ? 1.0 : (1 - std::cos(pi * edge / 0.2)) / 2;
    };
    // Simpson's rule needs an even number of intervals. The joins at 0.2 and 0.8 fall between grid
    // points, so the grid is fine enough to keep that error far below the 1e-6 tolerance.
    const int intervals = 1 << 16;
    const double h = 1.0 / intervals;
    double sum = taper(0) + taper(1);
    for (int i = 1; i < intervals; ++i) sum += taper(i * h) * (i % 2 ? 4 : 2);
    // The mean depth times the angle u gives the lost circumference, because a radius smaller by d
    // shortens an arc of angle u by d x u. The pole's own radius cancels out.
    return depth * u * sum * h / 3;
}

TEST(DecayEvaluation, PartialShellRotFollowsTheTaperedContour) {
    const auto reference = smallReference();
    for (const std::int32_t original : {14, 40, 77, 120}) {
        const double r = original / (2 * pi);
        for (const std::int32_t coverage : {2, 1}) {
            // Coverage counts quarters of the circle, so 2 gives an angle of pi and 1 gives pi /
            // 2.
            const double u = coverage * 2 * pi / 4;
            double previous = 0;
            // Depth is in tenths of an inch and stays below the radius, where shell rot would
            // reach the centre; the assertion on decayAreaError confirms that each sample is
            // allowed.
            for (std::int32_t depth = 1; depth < r * 10; depth += 3) {
                const Area area{0, depth, 0, coverage, 'E'};
                ASSERT_EQ(pole::decayAreaError(original, area), "");
                const auto deduction = areaDeduction(original, area, reference);
                ASSERT_TRUE(deduction.inches) << original << " " << depth << " " << coverage;
                EXPECT_NEAR(*deduction.inches, depthAlongArc(depth / 10.0, u), 1e-6) << original << " " << depth;
                // Deeper decay deducts more; the taper keeps a partial
                // deduction below its share of the full one.
                EXPECT_GT(*deduction.inches, previous) << original << " " << depth << " " << coverage;
                previous = *deduction.inches;
                const double full = *areaDeduction(original, {0, depth, 0, 4, 'E'}, reference).inches;
                // Full coverage has no ends and so no taper: the whole circle loses 2 pi times the
                // depth.
                EXPECT_NEAR(full, 2 * pi * depth / 10.0, 1e-12);
                EXPECT_LT(*deduction.inches, full * coverage / 4);
            }
        }
    }
    // A half 1.0-inch shell rot at 40 inches deducts 0.8 of pi inches.
    EXPECT_NEAR(*areaDeduction(40, {0, 10, 0, 2, 'N'}, reference).inches, 0.8 * pi, 1e-6);
}

TEST(DecayFindings, TextPerAreaAndJoined) {
    // Dimensions drop a trailing ".0", and areas are joined by "; " in input order. Coverage and
    // side do not appear, so a half shell rot reads like a full one.
    EXPECT_EQ(findingsText(input40({{0, 15, 0, 2, 'E'}, {1, 30, 25, 4, 'N'}})), "SR 1.5 in; DP 3 in X 2.5 in");
    EXPECT_EQ(findingsText(input40({{2, 20, 5, 4, 'S'}, {3, 20, 0, 4, 'N'}})), "EP 2 in VOID 0.5 in SHELL; HR 2 in SHELL");
    EXPECT_EQ(findingsText(input40({})), "");
    EXPECT_EQ(areaFinding({0, 10, 0, 4, 'N'}), "SR 1 in");
    for (const std::int32_t kind : {-1, 4}) {
        EXPECT_THROW(areaFinding({kind, 10, 0, 4, 'N'}), std::invalid_argument);
        // One unknown kind fails the whole text, even after a valid area; no partial text is
        // returned.
        EXPECT_EQ(refusalOf<std::invalid_argument>([&] { findingsText(input40({{0, 10, 0, 4, 'N'}, {kind, 10, 0, 4, 'N'}})); }),
                  "Unknown decay type");
    }
}

TEST(DecayStateKey, RankKeyAndSignature) {
    struct Rank {
        const char* text;
        std::int32_t rank;
    };
    // The match is exact, including case and trailing spaces; any other text ranks 0, the same as
    // no disposition.
    for (const auto& c : {Rank{"DANGER", 2}, {"REJECT", 1}, {"", 0}, {"danger", 0}, {"Reject", 0}, {"DANGER ", 0},
                          {"OK", 0}})
        EXPECT_EQ(pole::dispositionRank(c.text), c.rank) << c.text;

    pole::Inspection record;
    // Absent fields count as empty but keep their separators, so a value cannot slip into its
    // neighbour's place.
    EXPECT_EQ(pole::decayStateKey(record), "||");
    record.fields = {{"original", "40"}};
    EXPECT_EQ(pole::decayStateKey(record), "40||");
    record.fields = {{"original", "40"}, {"effective", "26"}, {"disposition", "REJECT"},
                     {"effective_basis", "calculator-deduction"}};
    EXPECT_EQ(pole::decayStateKey(record), "40|26|REJECT");

    // The signature the calculator stores matches until a value is changed by hand.
    record.fields["calculator_signature"] = pole::decayStateKey(record);
    EXPECT_TRUE(calculatorSignatureMatches(record));
    // The basis is not part of the key, so changing it to another calculated basis keeps the
    // match.
    record.fields["effective_basis"] = "disposition-assigned";
    EXPECT_TRUE(calculatorSignatureMatches(record));
    record.fields["disposition"] = "DANGER";
    EXPECT_FALSE(calculatorSignatureMatches(record));
    record.fields["disposition"] = "REJECT";
    // All three values equal the stored signature again, yet a basis of "manual" alone is enough
    // to break the match.
    record.fields["effective_basis"] = "manual";
    EXPECT_FALSE(calculatorSignatureMatches(record));
}

}  // namespace
