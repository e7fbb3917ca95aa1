/*
 * Pins down the text form in which a calculator input is saved: a marker, the original, the
 * variant flag and an area count, then five values for each area. Inputs are written, read back
 * and compared, so a change on one side alone shows up. Refused texts must give one of three fixed
 * messages, depending on whether the header, an area or the end of the text is at fault. Seeded
 * random damage then looks for texts that escape those outcomes.
 */
#include "Calculator/CalculatorState.h"

#include "DamagedTexts.h"
#include "TestSupport.h"

#include <gtest/gtest.h>


namespace {

using namespace pole::decay;
using norv::test::refusalOf;

const std::string damaged = "Unsupported or damaged calculator data.";
const std::string invalidArea = "Invalid calculator area.";
const std::string unexpected = "Unexpected calculator data.";

TEST(CalculatorState, WritesTheOneLineForm) {
    const Input input{40, false, {{0, 15, 0, 2, 'E'}, {3, 20, 0, 4, 'N'}}};
    EXPECT_EQ(writeCalculatorState(input), "DWKS1 40 0 2 0 15 0 2 E 3 20 0 4 N");
    EXPECT_EQ(writeCalculatorState(Input{120, true, {}}), "DWKS1 120 1 0");
}

TEST(CalculatorState, ReadsWhatItWrites) {
    std::vector<Area> all;
    // Fills an input to the limit while varying the values: i = 5 gives kind 1, first 15, second
    // 25, coverage 1 and side S.
    for (std::int32_t i = 0; i < maximumAreas; ++i)
        all.push_back({i % 4, 10 + i, i % 3 == 0 ? 0 : 5 * i, i % 2 == 0 ? 4 : 1, "NSEW"[i % 4]});
    const Input inputs[] = {
        {40, false, {}},
        {14, true, {{1, 30, 25, 4, 'W'}}},
        {120, false, all},
        // Reading does not judge dimensions; the area rules do.
        {40, false, {{2, -5, 0, 9, 'Q'}}},
    };
    for (const auto& input : inputs) {
        const auto text = writeCalculatorState(input);
        // Comparing inputs shows that no value is lost; comparing texts on the next line shows
        // that a second save changes nothing.
        EXPECT_EQ(readCalculatorState(text), input) << text;
        EXPECT_EQ(writeCalculatorState(readCalculatorState(text)), text);
    }
}

TEST(CalculatorState, ReadsLooseSpacingAndTheEmptyText) {
    // The last text has no space in "N3": the side is a single character, so the next number may
    // follow it directly.
    const Input expected{40, false, {{0, 10, 0, 4, 'N'}, {3, 20, 0, 4, 'S'}}};
    for (const char* text : {"DWKS1 40 0 2 0 10 0 4 N 3 20 0 4 S", "  DWKS1\t40  0\r\n2 0 10 0 4 N\n3 20 0 4 S\n",
                             "DWKS1 +40 0 2 0 10 0 4 N 3 20 0 4 S", "DWKS1 40 0 2 0 10 0 4 N3 20 0 4 S"})
        EXPECT_EQ(readCalculatorState(text), expected) << text;
    // Only the truly empty text means a default input; a single space is refused as damaged in the
    // next test.
    EXPECT_EQ(readCalculatorState(""), Input{});
}

TEST(CalculatorState, DamagedTextsGiveTheirMessage) {
    struct Case {
        const char* text;
        const std::string& message;
    };
    // The count decides the message: two areas under a count of 1 leave unexpected data, while one
    // area under a count of 2 fails as an invalid area.
    const Case cases[] = {
        {"DWKS1 13 0 0", damaged},
        {"DWKS1 121 0 0", damaged},
        {"DWKS1 40 2 0", damaged},
        {"DWKS1 40 -1 0", damaged},
        {"DWKS1 40 0 33", damaged},
        {"DWKS1 40 0 -1", damaged},
        {"DWKS1 40 0", damaged},
        {"DWKS1", damaged},
        {" ", damaged},
        {"DWKS2 40 0 0", damaged},
        {"dwks1 40 0 0", damaged},
        {"DWKS140 0 0", damaged},
        {"DWKS1 40.0 0 0", damaged},
        {"DWKS1 4O 0 0", damaged},
        {"DWKS1 40 0 0x", damaged},
        {"DWKS1 +-40 0 0", damaged},
        {"DWKS1 99999999999 0 0", damaged},
        {"DWKS1 40 0 1 4 10 0 4 N", invalidArea},
        {"DWKS1 40 0 1 -1 10 0 4 N", invalidArea},
        {"DWKS1 40 0 1 0 10 0 4", invalidArea},
        {"DWKS1 40 0 1 0 10 0", invalidArea},
        {"DWKS1 40 0 1 0 1.5 0 4 N", invalidArea},
        {"DWKS1 40 0 1 0 10 0 4 N 0 10 0 4 N", unexpected},
        {"DWKS1 40 0 2 0 10 0 4 N", invalidArea},
        {"DWKS1 40 0 1 0 10 0 4 N x", unexpected},
        {"DWKS1 40 0 1 0 10 0 4 Nx", unexpected},
        {"DWKS1 40 0 0 DWKS1", unexpected},
    };
    for (const auto& c : cases) EXPECT_EQ(refusalOf<std::runtime_error>([&] { readCalculatorState(c.text); }), c.message) << c.text;
}

// Truncated and mutated state texts either read or give one of the three
// messages; AddressSanitizer watches the reading.
TEST(CalculatorState, MutatedTextsReadOrRefuseCleanly) {
    const std::string valid = "DWKS1 40 0 3 0 15 0 2 E 3 20 0 4 N 1 30 25 4 W";
    const std::string alphabet = "0123456789 -+\t\nNSEWDKx.\r";
    for (const auto& text : norv::test::damagedTexts(valid, alphabet, 5)) {
        try {
            const auto input = readCalculatorState(text);
            EXPECT_LE(input.areas.size(), static_cast<std::size_t>(maximumAreas));
            // The empty text reads as a default Input, so it is left out of the write-and-read
            // check.
            if (!text.empty()) {
                // Inputs are compared, not texts, because a damaged text may still read with a tab
                // or plus sign that writing does not reproduce.
                EXPECT_EQ(readCalculatorState(writeCalculatorState(input)), input) << text;
            }
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_TRUE(message == damaged || message == invalidArea || message == unexpected) << text;
        }
    }
}

}  // namespace
