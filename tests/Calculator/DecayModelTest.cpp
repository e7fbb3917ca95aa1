/*
 * Checks the two foundations of the calculator: dimensions held as whole tenths of an inch, and
 * the rules that decide whether an area fits a pole. Text is parsed to tenths and formatted back
 * without passing through a fraction in the tests. decayAreaError returns an empty string for an
 * acceptable area, otherwise the message of the first rule broken, so the order of the rules is
 * part of what is checked.
 */
#include "Calculator/DecayModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using pole::decay::Area;

TEST(DecayTenths, TextAndParsing) {
    struct Text {
        std::int32_t tenths;
        const char* text;
    };
    // Formatting handles negative tenths, although parseTenths below refuses any sign.
    for (const auto& c : {Text{25, "2.5"}, {30, "3"}, {0, "0"}, {1200, "120"}, {5, "0.5"}, {12009, "1200.9"},
                          {-25, "-2.5"}})
        EXPECT_EQ(pole::decay::tenthsText(c.tenths), c.text) << c.tenths;

    struct Parse {
        const char* text;
        std::optional<std::int32_t> tenths;
    };
    // At most one decimal digit is taken, and the whole part may not exceed 1200. That is why
    // "1200.9" parses and "1201" does not. The area rules are stricter and already refuse 1201
    // tenths.
    const Parse cases[] = {
        {"0.5", 5},     {".5", 5},           {"2.5", 25},         {"3", 30},           {"0", 0},
        {"007.0", 70},  {"1200.9", 12009},   {"1200", 12000},     {"1201", {}},        {"2.", {}},
        {"2.55", {}},   {"", {}},            {".", {}},           {"+2", {}},          {"-2", {}},
        {" 2", {}},     {"2 ", {}},          {"2.5.", {}},        {"1.2.3", {}},       {"2,5", {}},
        {"99999999999999999999", {}},        {"2e1", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::decay::parseTenths(c.text), c.tenths) << '"' << c.text << '"';

    // A step of 7 shares no factor with 10, so each final digit occurs, including 0, where the
    // decimal point is dropped.
    for (std::int32_t tenths = 0; tenths <= 12009; tenths += 7)
        EXPECT_EQ(pole::decay::parseTenths(pole::decay::tenthsText(tenths)), tenths);
}

TEST(DecayAreaError, RulesInOrder) {
    const std::string original = "Enter original circumference from 14 to 120 whole inches.";
    const std::string dimensions = "Enter positive dimensions, in tenths of an inch.";
    const std::string side = "Select N, S, E or W.";
    const std::string coverage = "Select Full, Half or Quarter.";
    const std::string shell = "Shell loss reaches the pole center; use manual review.";
    const std::string exterior = "Pocket dimensions cannot fit this cross-section.";
    const std::string enclosed = "Pocket diameter and sound shell cannot fit this cross-section.";
    const std::string heart = "Sound shell must be less than the pole radius.";
    struct Case {
        std::int32_t original;
        Area area;
        std::string message;
    };
    // At 40 inches the radius is 6.366 inches.
    const Case cases[] = {
        {40, {0, 63, 0, 4, 'N'}, ""},
        {40, {0, 64, 0, 4, 'N'}, shell},
        {40, {0, 10, 0, 2, 'E'}, ""},
        {40, {0, 10, 0, 3, 'E'}, coverage},
        {40, {0, 10, 0, 0, 'E'}, coverage},
        {40, {3, 64, 0, 4, 'N'}, heart},
        {40, {3, 63, 0, 4, 'N'}, ""},
        {40, {2, 80, 24, 4, 'S'}, enclosed},
        {40, {2, 80, 23, 4, 'S'}, ""},
        {40, {2, 80, 0, 4, 'S'}, enclosed},
        {40, {3, 20, 0, 4, 'X'}, side},
        {40, {0, 10, 0, 4, 'n'}, side},
        {13, {3, 20, 0, 4, 'X'}, original},
        {121, {0, 10, 0, 4, 'N'}, original},
        {14, {0, 10, 0, 4, 'N'}, ""},
        {120, {0, 10, 0, 4, 'N'}, ""},
        {40, {0, 0, 0, 4, 'X'}, dimensions},
        {40, {0, 1201, 0, 4, 'N'}, dimensions},
        {40, {1, 10, -1, 4, 'N'}, dimensions},
        {40, {1, 10, 1201, 4, 'N'}, dimensions},
        // Exterior pocket: depth > 0, width and depth below the diameter, and
        // no deeper than the far side of the circle below the chord.
        {40, {1, 30, 10, 4, 'W'}, ""},
        {40, {1, 30, 0, 4, 'W'}, exterior},
        {40, {1, 128, 10, 4, 'W'}, exterior},
        {40, {1, 10, 128, 4, 'W'}, exterior},
        {40, {1, 100, 103, 4, 'W'}, ""},  // 6.366 + sqrt(6.366^2 - 5^2) = 10.31
        {40, {1, 100, 104, 4, 'W'}, exterior},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pole::decayAreaError(c.original, c.area), c.message)
            << c.original << " kind " << c.area.kind << " " << c.area.first << "/" << c.area.second;
}

}  // namespace
