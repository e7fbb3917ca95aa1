/*
 * Computes where the tablet form's parts lie and builds some of its short texts. Nothing here
 * keeps state: boxes come from a row, a column, a list position or measured text sizes, all in
 * form units. Only formToScreen turns them into pixels, so it comes last, once a box is known.
 */
#include "Tablet/FormGeometry.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace pole {

FormBox formToScreen(const FormBox& units, double canvasWidth) {
    // One factor serves both axes. On a canvas 2016 wide it is 2, so a box at y 33 lands at pixel
    // (33 - 23) * 2 = 20.
    const double scale = canvasWidth / formWidth;
    return {units.x * scale, (units.y - formTop) * scale, units.width * scale, units.height * scale};
}

double rowY(std::size_t row) {
    return rowTop + rowHeight * static_cast<double>(row);
}

// The width needs the next edge too, so `column` must stay below 25; nothing checks it here.
FormBox columnBox(std::size_t column, std::size_t row) {
    return {columnEdges[column], rowY(row), columnEdges[column + 1] - columnEdges[column], rowHeight};
}

std::vector<PlacedChip> layoutChips(const std::vector<TextSize>& texts, const FormBox& area) {
    constexpr double chipHeight = 11;
    std::vector<PlacedChip> placed;
    double lineOffset = 0;
    double lineTop = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // A text 20.3 wide makes a chip of 21 + 6 = 27, and the next one starts 32 further on.
        const double chipWidth = std::ceil(texts[i].width) + 6;
        if (chipWidth > area.width || texts[i].height > chipHeight) continue;
        if (lineOffset + chipWidth > area.width) {
            // No further line: a later, shorter chip may still end this one.
            if (lineTop + 2 * chipHeight > area.height) continue;
            lineOffset = 0;
            lineTop += chipHeight;
        }
        // After a wrap the line is known to fit; this catches an area lower than a single chip.
        if (lineTop + chipHeight > area.height) continue;
        placed.push_back({i, {area.x + lineOffset, area.y + lineTop, chipWidth, chipHeight}});
        lineOffset += chipWidth + 5;
    }
    return placed;
}

std::vector<AbbreviationCell> abbreviationCells(const std::vector<config::CommentAbbreviation>& list) {
    std::vector<AbbreviationCell> cells;
    // Filled downwards: entry 13 is in the second column, at x 867 and y 89 + 7.8 * 3 = 112.4.
    for (std::size_t i = 0; i < std::min<std::size_t>(20, list.size()); ++i) {
        const double x = 749 + 118 * static_cast<double>(i / 10);
        const double y = 89 + 7.8 * static_cast<double>(i % 10);
        cells.push_back({"abbr:" + list[i].id, list[i].id + " " + list[i].definition, {x, y, 117, 7.8}});
    }
    return cells;
}

FormBox gpsPlotBox(const reports::PlotPoint& point) {
    return {39 + 48 * point.x, 109 + 48 * point.y, 9, 9};
}

std::string gpsPlotText(bool rejectOrDanger) {
    return rejectOrDanger ? "x" : "\u25CF";
}

std::string positionText(const GpsReading& position) {
    return fmt::format("LAT {:.6f}  LONG {:.6f}", position.latitude, position.longitude);
}

std::string recordDateText(const std::string& createdLocal) {
    return createdLocal.substr(0, 10);
}

}  // namespace pole
