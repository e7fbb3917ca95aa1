#pragma once

#include "Configuration/Catalogs.h"
#include "Records/GpsReading.h"
#include "Reports/ReportPages.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// A rectangle of the form in form units.
struct FormBox {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const FormBox&) const = default;
};

// Form units: the page is 1008 wide and 636 high; the screen shows the
// band from y 23 to 615, scaled uniformly to the canvas width.
inline constexpr double formWidth = 1008.0;
inline constexpr double formTop = 23.0;
inline constexpr double formShownHeight = 592.0;

// Where a box of form units lies, in pixels, on a canvas `canvasWidth`
// pixels wide.
FormBox formToScreen(const FormBox& units, double canvasWidth);

// The printed row grid: 20 rows from rowTop, and the 26 column edges.
inline constexpr double rowTop = 168.9631;
inline constexpr double rowHeight = 18.1488;
inline constexpr std::array<double, 26> columnEdges{
    113.2031, 148.6406, 293.8359, 315.4922, 338.1328, 361.7578, 396.2109, 432.6328, 454.2891,
    476.9297, 521.2266, 543.375,  565.5234, 594.5625, 609.3281, 622.6172, 636.3984, 650.1797,
    661.9922, 676.7578, 689.0625, 703.8281, 716.625,  730.8984, 748.125,  985.3594};

double rowY(std::size_t row);
// Column `column` (0-24) of row `row`.
FormBox columnBox(std::size_t column, std::size_t row);

// A text's size at font size 7, in form units.
struct TextSize {
    double width = 0, height = 0;
};
struct PlacedChip {
    std::size_t index = 0;  // into the measured texts
    FormBox box;
};
// Chips of the given text sizes laid out line after line in `area`, 11
// high with 5 between them; a chip wider than the area, or one for which
// no line is left, is skipped and later, shorter ones may still fit.
std::vector<PlacedChip> layoutChips(const std::vector<TextSize>& texts, const FormBox& area);

// One comment abbreviation cell of the header.
struct AbbreviationCell {
    std::string key;   // "abbr:" + code
    std::string text;  // code, a space, definition
    FormBox box;
};
// The first twenty abbreviations in two columns of ten.
std::vector<AbbreviationCell> abbreviationCells(const std::vector<config::CommentAbbreviation>& list);

// A point of the page's GPS plot: the square of 48 units at 39, 109.
FormBox gpsPlotBox(const reports::PlotPoint& point);
// "x" for a rejected or dangerous pole, a dot for any other.
std::string gpsPlotText(bool rejectOrDanger);

// "LAT 45.123456  LONG -93.654321".
std::string positionText(const GpsReading& position);
// The date part of a record's creation time.
std::string recordDateText(const std::string& createdLocal);

}  // namespace pole
