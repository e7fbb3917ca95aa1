#pragma once

#include "Reports/ReportRow.h"

#include <QRectF>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace pole::reports {

// The outcome of one report export.
struct Result {
    std::uint64_t recordCount = 0;
    std::uint64_t pageCount = 0;
    std::uint64_t truncatedFields = 0;  // texts cut to fit their box
    std::vector<std::string> messages;  // notes for the user
};

// x of the 26 column edges of the pole table, in page units (1008 x 612).
inline constexpr std::array<double, 26> columnEdges{
    113.2031, 148.6406, 293.8359, 315.4922, 338.1328, 361.7578, 396.2109, 432.6328, 454.2891,
    476.9297, 521.2266, 543.375,  565.5234, 594.5625, 609.3281, 622.6172, 636.3984, 650.1797,
    661.9922, 676.7578, 689.0625, 703.8281, 716.625,  730.8984, 748.125,  985.3594};

// Top of the k-th pole row, and the cell of column c in a row.
double rowTop(std::size_t k);
QRectF cellRect(std::size_t column, double top);

enum class Align : int { Near = 0, Centre = 1, Far = 2 };

// Draws the values of the rows [first, last) onto a page that shows the
// form background: header, pole position plot, screening note, pole rows
// and column totals. Throws "Report contains invalid UTF-8 text.".
void pageRows(QPainter& painter, const std::vector<Row>& rows, std::size_t first, std::size_t last,
              std::size_t pageNumber, std::size_t pageCount, Result& result, Layout layout);

// Draws a text centred vertically in the box; a text that does not fit is
// cut to its longest fitting prefix (never inside a surrogate pair) and
// counted in `truncatedFields`.
void drawText(QPainter& painter, const std::string& text, const QRectF& box, Result& result, Align align,
              double size, bool wrap);

// UTF-8 to UTF-16; throws "Report contains invalid UTF-8 text.".
std::u16string toWide(const std::string& text);

// The longest prefix of the text that `fits` accepts, found by halving,
// without a high surrogate left at its end.
std::u16string truncatedToFit(std::u16string text, const std::function<bool(std::u16string_view)>& fits);

// The totals row: per mark column the rows with that mark, then the sums of
// the readable treatment counts (tamblex, boron).
std::vector<std::int64_t> columnTotals(const std::vector<Row>& rows, std::size_t first, std::size_t last,
                                       Layout layout);

}  // namespace pole::reports
