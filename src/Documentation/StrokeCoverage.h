#pragma once

#include "Documentation/Stroke.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pole {

// The anti-aliased coverage of pen strokes on rows of a square of pixels:
// each stroke is the union of round-capped lines between its points (a lone
// point is a dot of the stroke's width). A pixel's coverage falls from full
// to none over one pixel across the edge, measured at its centre;
// overlapping strokes keep the larger coverage. Separate objects may work
// on separate rows of one square at the same time.
//
// Strokes pile up where a drawing is worked over, so most of a late
// stroke usually lies where earlier strokes already cover every pixel:
// the object keeps, for each row, which runs of 8 pixels are wholly
// covered, and a stroke's pieces pass over rows whose reach lies in such
// runs.
class StrokeCoverage {
public:
    // Rows firstRow .. firstRow + rows - 1 of a size x size square.
    StrokeCoverage(int size, int firstRow, int rows);
    explicit StrokeCoverage(int size) : StrokeCoverage(size, 0, size) {}

    void addStroke(const std::vector<CanvasPoint>& points, float width);

    // Row y of the object's rows: at [x], 0 (uncovered) to 255 (covered).
    const std::uint8_t* row(int y) const { return cells_.data() + static_cast<std::size_t>(y - firstRow_) * size_; }

    // The rows and columns that hold coverage (none when bottom < top).
    int top() const { return top_; }
    int bottom() const { return bottom_; }
    int left() const { return left_; }
    int right() const { return right_; }

private:
    void addDot(CanvasPoint centre, float radius);
    void addBand(CanvasPoint from, CanvasPoint to, float radius);
    void addJoint(CanvasPoint before, CanvasPoint at, CanvasPoint after, float radius);
    // Whether a shape between heights low and high reaching `radius` beyond
    // them (and half a pixel of edge) misses these rows for certain.
    bool outsideRows(float low, float high, float radius) const {
        return high + radius + 1 < static_cast<float>(firstRow_) || low - radius - 1 >= static_cast<float>(endRow_);
    }
    void touch(int y, int first, int last) {
        strokeTop_ = std::min(strokeTop_, y);
        strokeBottom_ = std::max(strokeBottom_, y);
        Span& span = touched_[static_cast<std::size_t>(y - firstRow_)];
        span.first = std::min(span.first, first);
        span.last = std::max(span.last, last);
    }
    // Pixels first .. last of a row (either may lie beyond the square) as
    // the bits of their runs.
    struct Columns {
        bool none;
        unsigned firstWord, lastWord;
        std::uint64_t head, tail;
    };
    Columns columns(int first, int last) const;
    // The first of rows y .. lastRow in which those pixels are not all
    // wholly covered yet; lastRow + 1 when there is none.
    int nextOpenRow(int y, int lastRow, const Columns& columns) const {
        if (columns.none) return lastRow + 1;
        const std::uint64_t* words = coveredRuns_.data() + static_cast<std::size_t>(y - firstRow_) * wordsPerRow_;
        if (columns.firstWord == columns.lastWord) {
            // Within one word, the usual case.
            for (words += columns.firstWord; y <= lastRow && (*words & columns.head) == columns.head; ++y)
                words += wordsPerRow_;
            return y;
        }
        for (; y <= lastRow && wholeRuns(words, columns); ++y) words += wordsPerRow_;
        return y;
    }
    static bool wholeRuns(const std::uint64_t* words, const Columns& columns) {
        if ((words[columns.firstWord] & columns.head) != columns.head) return false;
        for (unsigned word = columns.firstWord + 1; word < columns.lastWord; ++word)
            if (words[word] != ~std::uint64_t{0}) return false;
        return (words[columns.lastWord] & columns.tail) == columns.tail;
    }
    // Notes the runs the stroke just added has wholly covered, and forgets
    // what it touched.
    void noteCoveredRuns();
    std::uint8_t* cellsOf(int y) { return cells_.data() + static_cast<std::size_t>(y - firstRow_) * size_; }

    int size_, firstRow_, endRow_;
    std::vector<std::uint8_t> cells_;
    int top_, bottom_, left_, right_;
    // What the stroke being added has touched: its rows, and in each row
    // its first and last pixel.
    struct Span {
        int first, last;
    };
    int strokeTop_, strokeBottom_;
    std::vector<Span> touched_;
    // Bit r % 64 of word r / 64 of a row's words: its run r, pixels
    // runPixels r .. runPixels (r + 1) - 1, is covered.
    static constexpr int runPixels = 8;
    using Run = std::uint64_t;  // the cells of a run
    int wordsPerRow_;
    std::vector<std::uint64_t> coveredRuns_;
    std::vector<CanvasPoint> path_;  // the stroke being added, without repeated points
};

}  // namespace pole
