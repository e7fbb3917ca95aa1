#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace norv::test {

// A mark of painted text: a run of columns with ink, and the rows its ink spans.
struct TextMark {
    int top = 0;
    int bottom = 0;
    int height() const { return bottom - top + 1; }
};

// The marks of the last line of dark text painted on a light ground in
// `image`, left to right: the line is the lowest band of rows with ink.
inline std::vector<TextMark> lastLineMarks(const QImage& image) {
    const auto ink = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    const auto rowHasInk = [&](int y) {
        for (int x = 0; x < image.width(); ++x) {
            if (ink(x, y)) return true;
        }
        return false;
    };
    int bottom = image.height() - 1;
    while (bottom >= 0 && !rowHasInk(bottom)) --bottom;
    if (bottom < 0) return {};
    int top = bottom;
    while (top > 0 && rowHasInk(top - 1)) --top;

    std::vector<TextMark> marks;
    bool inMark = false;
    for (int x = 0; x < image.width(); ++x) {
        int first = -1;
        int last = -1;
        for (int y = top; y <= bottom; ++y) {
            if (!ink(x, y)) continue;
            if (first < 0) first = y;
            last = y;
        }
        if (first < 0) {
            inMark = false;
            continue;
        }
        if (!inMark) marks.push_back({first, last});
        marks.back().top = std::min(marks.back().top, first);
        marks.back().bottom = std::max(marks.back().bottom, last);
        inMark = true;
    }
    return marks;
}

// Whether the last painted line ends in an ellipsis: its last three marks
// are dots, low beside the line's letters and level with one another.
inline bool lastLineEndsInDots(const QImage& image) {
    const std::vector<TextMark> marks = lastLineMarks(image);
    if (marks.size() < 4) return false;
    int tallest = 0;
    for (const TextMark& mark : marks) tallest = std::max(tallest, mark.height());
    for (auto dot = marks.end() - 3; dot != marks.end(); ++dot) {
        if (dot->height() * 3 > tallest || std::abs(dot->bottom - marks.back().bottom) > 1) return false;
    }
    return true;
}

}  // namespace norv::test
