/*
 * Checks what committing a calculator result writes into an inspection record. The tests start
 * from a record with fields already set, commit an evaluation filled in by hand rather than
 * calculated, and read the fields back. The commit merges the disposition, effective circumference
 * and basis, adds the findings to the notes and signs the outcome. A refused commit must leave the
 * record as it was.
 */
#include "Calculator/CalculatorCommit.h"

#include "Calculator/CalculatorState.h"
#include "Records/DecaySignature.h"
#include "Records/Inspection.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace pole::decay;
using norv::test::refusalOf;

// Compared word for word, so a change to the message in the commit needs the same change here.
constexpr const char* tooLong =
    "Calculator comments would exceed 255 characters. Shorten Comments before committing. No calculator changes "
    "were applied.";

// Depths are tenths of an inch, so 10 appears as 1 inch in the finding; the 4 is full coverage.
const Input shell40{40, false, {{0, 10, 0, 4, 'N'}}};  // finding "SR 1 in"

Evaluation result(std::optional<std::int32_t> effective, const char* disposition) {
    Evaluation evaluation;
    evaluation.remaining = effective;
    evaluation.effective = effective;
    evaluation.disposition = disposition;
    evaluation.referenceId = "DWKS1-00000000000000ab";
    return evaluation;
}

// Starts with a manual effective of 38 and some strokes, so that a test can tell a kept field from
// a written one.
pole::Inspection record(const char* disposition, std::string notes = {}) {
    pole::Inspection record;
    record.id = 7;
    record.notes = std::move(notes);
    record.fields["original"] = "40";
    record.fields["effective"] = "38";
    record.fields["effective_basis"] = "manual";
    record.fields["disposition"] = disposition;
    record.fields["drawing_strokes"] = "4:1,1;2,2";
    return record;
}

TEST(CalculatorCommit, DispositionIsNeverLowered) {
    struct Case {
        const char* name;
        const char* before;
        Evaluation evaluation;
        const char* disposition;
        const char* effective;
        const char* basis;
    };
    // DANGER ranks over REJECT, and other text such as VISUAL counts as no disposition. The basis
    // follows the new evaluation, not the disposition kept: DANGER kept over a plain 33 still gets
    // calculator-deduction. For the cap, 66 % of 40 is 26.4, so an effective of 30 with REJECT
    // becomes 26.
    const Case cases[] = {
        {"DANGER kept over a plain result", "DANGER", result(33, ""), "DANGER", "33", "calculator-deduction"},
        {"REJECT raised to DANGER", "REJECT", result(19, "DANGER"), "DANGER", "19", "disposition-assigned"},
        {"DANGER kept over REJECT", "DANGER", result(26, "REJECT"), "DANGER", "26", "disposition-assigned"},
        {"a plain result clears a non-disposition", "VISUAL", result(33, ""), "", "33", "calculator-deduction"},
        {"REJECT assigned", "", result(26, "REJECT"), "REJECT", "26", "disposition-assigned"},
        // The cap below 66 % of 40 applies even when the evaluation did not.
        {"REJECT effective capped", "", result(30, "REJECT"), "REJECT", "26", "disposition-assigned"},
        {"DANGER effective capped", "", result(30, "DANGER"), "DANGER", "19", "disposition-assigned"},
        {"no effective keeps the former one", "", result(std::nullopt, ""), "", "38", "manual"},
    };
    for (const auto& c : cases) {
        auto committed = record(c.before);
        commitCalculatorResult(committed, shell40, c.evaluation);
        EXPECT_EQ(pole::inspectionFieldText(committed, "disposition"), c.disposition) << c.name;
        EXPECT_EQ(pole::inspectionFieldText(committed, "effective"), c.effective) << c.name;
        EXPECT_EQ(pole::inspectionFieldText(committed, "effective_basis"), c.basis) << c.name;
        // The signature is made from the merged values, such as 40|38| when the former effective
        // is kept.
        EXPECT_EQ(pole::inspectionFieldText(committed, "calculator_signature"),
                  std::string("40|") + c.effective + "|" + c.disposition)
            << c.name;
    }
}

TEST(CalculatorCommit, WritesTheStateAndClearsTheStrokes) {
    auto committed = record("");
    commitCalculatorResult(committed, shell40, result(33, ""));
    EXPECT_EQ(pole::inspectionFieldText(committed, "calculator_input"), writeCalculatorState(shell40));
    EXPECT_EQ(pole::inspectionFieldText(committed, "calculator_reference"), "DWKS1-00000000000000ab");
    EXPECT_EQ(pole::inspectionFieldText(committed, "calculator_layer"), "1");
    EXPECT_EQ(pole::inspectionFieldText(committed, "drawing_strokes"), "");
    EXPECT_EQ(committed.notes, "SR 1 in");
    EXPECT_TRUE(calculatorSignatureMatches(committed));
}

TEST(CalculatorCommit, FindingsJoinTheNotes) {
    struct Case {
        std::string before;
        std::string after;  // empty: refused
    };
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 code units
    std::string emoji123;
    for (int i = 0; i < 123; ++i) emoji123 += emoji;
    const std::string emoji124Text = emoji123 + emoji;
    // The finding has 7 units, and a space joins it unless the notes already end in one: 247 + 1 +
    // 7 = 255 fits, while 248 is refused. The emoji show that UTF-16 units are counted: 123 of
    // them pass although they take 492 bytes, and 124 are refused although they are only 124 code
    // points.
    const Case cases[] = {
        {"", "SR 1 in"},
        {"Pole leans", "Pole leans SR 1 in"},
        {"Pole leans ", "Pole leans SR 1 in"},
        {std::string(247, 'x'), std::string(247, 'x') + " SR 1 in"},  // 255 units
        {std::string(248, 'x'), ""},
        {std::string(247, 'x') + " ", std::string(247, 'x') + " SR 1 in"},
        {emoji123, emoji123 + " SR 1 in"},  // 246 + 8 units
        {emoji124Text, ""},                 // 248 + 8 units
    };
    for (const auto& c : cases) {
        auto committed = record("", c.before);
        if (c.after.empty()) {
            // The copy shows whether a refused commit had already changed a field.
            const auto before = committed;
            EXPECT_EQ(refusalOf<std::runtime_error>([&] { commitCalculatorResult(committed, shell40, result(33, "")); }),
                      tooLong)
                << c.before.size();
            EXPECT_EQ(committed, before) << "record unchanged";
        } else {
            commitCalculatorResult(committed, shell40, result(33, ""));
            EXPECT_EQ(committed.notes, c.after);
        }
    }
}

TEST(CalculatorCommit, NoAreasLeaveTheNotesAlone) {
    // Notes of 300 are over the limit already, but with no finding to add the commit has nothing
    // to refuse.
    auto committed = record("", std::string(300, 'n'));
    commitCalculatorResult(committed, Input{40, false, {}}, result(std::nullopt, ""));
    EXPECT_EQ(committed.notes, std::string(300, 'n'));
    EXPECT_EQ(pole::inspectionFieldText(committed, "calculator_layer"), "1");
}

}  // namespace
