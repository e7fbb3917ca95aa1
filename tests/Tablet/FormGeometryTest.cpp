/*
 * Checks the arithmetic that places things on the form, and a few short texts shown there.
 * formToScreen turns form units, 1008 to the full width, into canvas coordinates. The boxes of
 * chips, abbreviations, rows and GPS plots are pinned as literal numbers, so a change of layout
 * has to be made here as well.
 */
#include "Tablet/FormGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace pole;

// One call of layoutChips and what it must place. With boxes left empty the positions are not
// checked, but the placed indexes still are.
struct ChipCase {
    const char* name;
    std::vector<double> widths;  // measured text widths; chips are 6 wider
    FormBox area;
    std::vector<std::size_t> placed;
    std::vector<FormBox> boxes;  // of the placed chips, when checked
};

// The shown band of the page, from y 23, scaled uniformly to the canvas's
// width.
TEST(FormGeometryTest, FormBoxesScaleToTheCanvasWidth) {
    struct Case {
        FormBox units;
        double canvasWidth;
        FormBox screen;
    };
    // The scale is the canvas width over 1008. For 1152 it is 8/7, so y 149 becomes (149 - 23) *
    // 8/7 = 144. A box that starts above the band gets a negative y and is not clipped.
    const Case cases[] = {
        {{0, 23, 1008, 592}, 1008, {0, 0, 1008, 592}},
        {{10, 30, 12, 11}, 2016, {20, 14, 24, 22}},
        {{100, 123, 50, 20}, 504, {50, 50, 25, 10}},
        {{0, 0, 10, 10}, 1008, {0, -23, 10, 10}},
        {{126, 149, 252, 63}, 1152, {144, 144, 288, 72}},
    };
    for (const auto& [units, canvasWidth, screen] : cases) {
        SCOPED_TRACE(canvasWidth);
        const FormBox shown = formToScreen(units, canvasWidth);
        EXPECT_DOUBLE_EQ(shown.x, screen.x);
        EXPECT_DOUBLE_EQ(shown.y, screen.y);
        EXPECT_DOUBLE_EQ(shown.width, screen.width);
        EXPECT_DOUBLE_EQ(shown.height, screen.height);
    }
}

TEST(FormGeometryTest, ChipsFillLinesAndSkipWhatDoesNotFit) {
    // A chip is 11 high and 5 from the next: after one of width 26 at x 100 the next starts at
    // 131. Two chips of 66 need 137, more than 100, so the second wraps. A text of 95 makes 101
    // and is skipped without using up a line. Three lines fill 33, and on the last one 71 + 16 =
    // 87 leaves room for the short chip.
    const std::vector<ChipCase> cases{
        {"one line, 5 apart", {20, 30}, {100, 200, 100, 33}, {0, 1}, {{100, 200, 26, 11}, {131, 200, 36, 11}}},
        {"a fraction rounds up", {19.2}, {0, 0, 100, 33}, {0}, {{0, 0, 26, 11}}},
        {"wrap to the next line", {60, 60}, {0, 0, 100, 33}, {0, 1}, {{0, 0, 66, 11}, {0, 11, 66, 11}}},
        {"wider than the box is skipped, the next goes on", {95, 20}, {0, 0, 100, 33}, {1}, {{0, 0, 26, 11}}},
        {"exactly as wide as the box", {94}, {0, 0, 100, 33}, {0}, {{0, 0, 100, 11}}},
        {"three lines in 33", {60, 60, 60, 60}, {0, 0, 100, 33}, {0, 1, 2}, {}},
        // The last line is full: a long value is dropped, a later short one
        // still ends the line.
        {"short values still fit the last line", {60, 60, 60, 60, 10}, {0, 0, 100, 33}, {0, 1, 2, 4},
         {{0, 0, 66, 11}, {0, 11, 66, 11}, {0, 22, 66, 11}, {71, 22, 16, 11}}},
        {"a box lower than a chip holds none", {10}, {0, 0, 100, 10}, {}, {}},
    };
    for (const ChipCase& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<TextSize> sizes;
        for (double width : test.widths) sizes.push_back({width, 8});
        const std::vector<PlacedChip> placed = layoutChips(sizes, test.area);
        std::vector<std::size_t> indexes;
        for (const PlacedChip& chip : placed) indexes.push_back(chip.index);
        EXPECT_EQ(indexes, test.placed);
        if (test.boxes.empty()) continue;
        ASSERT_EQ(placed.size(), test.boxes.size());
        for (std::size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(placed[i].box, test.boxes[i]) << "chip " << i;
    }
    EXPECT_TRUE(layoutChips({{10, 11.5}}, {0, 0, 100, 33}).empty()) << "a text higher than a chip is skipped";
}

TEST(FormGeometryTest, TwentyAbbreviationsInTwoColumnsOfTen) {
    std::vector<pole::config::CommentAbbreviation> list;
    for (int i = 0; i < 30; ++i) list.push_back({"C" + std::to_string(i), "Definition " + std::to_string(i)});
    const std::vector<AbbreviationCell> cells = abbreviationCells(list);
    ASSERT_EQ(cells.size(), 20u) << "later ones are not shown";
    EXPECT_EQ(cells[0].key, "abbr:C0");
    EXPECT_EQ(cells[0].text, "C0 Definition 0");
    // Ten rows of 7.8 make a column, and the second column starts at 749 + 117 + 1 = 867.
    EXPECT_EQ(cells[0].box, (FormBox{749, 89, 117, 7.8}));
    EXPECT_DOUBLE_EQ(cells[9].box.y, 89 + 7.8 * 9);
    EXPECT_EQ(cells[10].box.x, 867) << "the eleventh begins the second column";
    EXPECT_EQ(cells[10].box.y, 89);
    EXPECT_EQ(cells[19].key, "abbr:C19");
    EXPECT_TRUE(abbreviationCells({}).empty());
}

TEST(FormGeometryTest, RowsPlotsAndLabels) {
    // The first argument is the column and the second the row; both count from 0, so row 19 is the
    // twentieth.
    EXPECT_EQ(columnBox(0, 0), (FormBox{113.2031, 168.9631, 148.6406 - 113.2031, 18.1488}));
    EXPECT_DOUBLE_EQ(columnBox(24, 19).y + rowHeight, 168.9631 + 20 * 18.1488) << "the last row's bottom";
    EXPECT_EQ(columnBox(24, 3).width, 985.3594 - 748.125);
    // The second value moves the plot across, by 48 units for 1, and the third moves it down, by
    // 24 units for 0.5.
    EXPECT_EQ(gpsPlotBox({0, 0, 0}), (FormBox{39, 109, 9, 9}));
    EXPECT_EQ(gpsPlotBox({0, 1, 0.5}), (FormBox{87, 133, 9, 9}));
    EXPECT_EQ(gpsPlotText(true), "x");
    EXPECT_EQ(gpsPlotText(false), "\u25CF");
    pole::GpsReading position;
    position.latitude = 45.1234567;
    position.longitude = -93.5;
    // Six decimals, rounded and not cut: 45.1234567 ends in 457.
    EXPECT_EQ(positionText(position), "LAT 45.123457  LONG -93.500000");
    EXPECT_EQ(recordDateText("2026-03-04 05:06:07"), "2026-03-04");
    EXPECT_EQ(recordDateText("2026"), "2026");
}

}  // namespace
