/*
 * Paints the variable content of one form page with QPainter: pageRows clamps the row range, then
 * runs the header, plot, row and totals drawers in turn. Text goes through drawText, which cuts
 * what does not fit and counts the cut in the shared Result. markColumns fixes which mark goes in
 * which column, and both drawRow and columnTotals read it, so the X marks and the sums beneath
 * them stay lined up. Invalid UTF-8 ends the drawing with an exception, while an unreadable
 * drawing only adds a message.
 */
#include "Reports/ReportPage.h"

#include "Configuration/Folders.h"
#include "Configuration/Text.h"
#include "Platform/Utf.h"
#include "Records/MediaPaths.h"
#include "Reports/ReportFont.h"
#include "Reports/ReportPages.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <stdexcept>

namespace pole::reports {

namespace {

constexpr double rowPitch = 18.1488;
constexpr double cellHeight = 16.1488;
const std::string screeningNote =
    "REJECT/DANGER Eff Circ may be disposition-assigned screening values, not measured circumferences.";

int alignmentFlags(Align align, bool wrap) {
    int flags = Qt::AlignVCenter;
    flags |= align == Align::Centre ? Qt::AlignHCenter : align == Align::Far ? Qt::AlignRight : Qt::AlignLeft;
    if (wrap) flags |= Qt::TextWordWrap;
    return flags;
}

// A treatment count that counts toward the total: digits only, within int32.
std::optional<std::int64_t> countValue(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // from_chars accepts a leading minus, so "-3" gets this far and is turned away here; an
    // overflowing "3000000000" has already failed above.
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return value;
}

// The columns of the method marks and the two treatment counts.
struct MarkColumns {
    std::vector<bool (*)(const Row&)> marks;
    std::size_t tamblex;
    std::size_t boron;
};

// The marks are listed in table order, because entry m is drawn and totalled in column 13 + m. The
// two counts must follow directly: eight marks fill columns 13 to 20 and leave 21 and 22, six fill
// 13 to 18 and leave 19 and 20.
MarkColumns markColumns(Layout layout) {
    const auto visual = [](const Row& row) { return row.marks.visual; };
    const auto soundAndBore = [](const Row& row) { return row.marks.soundAndBore; };
    const auto excavateNo = [](const Row& row) { return row.marks.excavateNo; };
    const auto excavateDecay = [](const Row& row) { return row.marks.excavateDecay; };
    const auto rejectOrDanger = [](const Row& row) { return row.rejectOrDanger; };
    const auto internalTreat = [](const Row& row) { return row.internalTreat; };
    if (layout == Layout::Wrzn) {
        return {{visual, soundAndBore, [](const Row& row) { return row.marks.partialNo; },
                 [](const Row& row) { return row.marks.partialDecay; }, excavateNo, excavateDecay, rejectOrDanger,
                 internalTreat},
                21,
                22};
    }
    return {{visual, soundAndBore, excavateNo, excavateDecay, rejectOrDanger, internalTreat}, 19, 20};
}

// Reads rows[first] unchecked, so the range must not be empty; pageRows sees to that. Job, map,
// land description and date come from the first row alone, since paginateRows groups rows that
// agree on them. Customer and inspector are not part of that grouping and may differ, hence
// commonValue.
void drawHeader(QPainter& painter, const std::vector<Row>& rows, std::size_t first, std::size_t last,
                std::size_t pageNumber, std::size_t pageCount, Result& result) {
    const Row& top = rows[first];
    const auto text = [&](const std::string& value, QRectF box, Align align, double size, bool wrap) {
        drawText(painter, value, box, result, align, size, wrap);
    };
    text(fmt::format("{} / {}", pageNumber, pageCount), {75, 74, 50, 14}, Align::Centre, 7, false);
    text(commonValue(rows, first, last, [](const Row& row) { return row.record.header.customer; }),
         {343, 42, 340, 13}, Align::Near, 9, false);
    text(weatherSummary(rows, first, last), {482, 74, 245, 14}, Align::Near, 8, false);
    text(commonValue(rows, first, last, [](const Row& row) { return row.record.header.inspector; }),
         {480, 571, 240, 16}, Align::Near, 9, false);
    text(top.record.header.job_number, {201, 74, 98, 14}, Align::Near, 8, false);
    text(top.record.header.map_number, {115, 91, 177, 28}, Align::Near, 7, true);
    text(plssHeaderText(top.record.header), {115, 123, 177, 22}, Align::Near, 7, true);
    text(top.record.created_local.substr(0, 10), {336, 74, 87, 14}, Align::Near, 7, false);
}

// Scales the unit square of gpsPlotPoints to 48 by 48 units from the corner (42, 112), so (0.5,
// 0.5) lands on (66, 136). Crosses get a second pass after the dots, so that a rejectOrDanger pole
// is not hidden under a neighbour's dot.
void drawPlot(QPainter& painter, const std::vector<Row>& rows, std::size_t first, std::size_t last) {
    const auto points = gpsPlotPoints(rows, first, last);
    const auto place = [](const PlotPoint& point) { return QPointF(42 + 48 * point.x, 112 + 48 * point.y); };
    painter.save();
    for (const auto& point : points) {
        if (rows[point.row].rejectOrDanger) continue;
        painter.setPen(QPen(Qt::white, 0.6));
        painter.setBrush(Qt::black);
        painter.drawEllipse(place(point), 1.7, 1.7);
    }
    painter.setBrush(Qt::NoBrush);
    for (const auto& point : points) {
        if (!rows[point.row].rejectOrDanger) continue;
        const QPointF centre = place(point);
        // The wider white stroke must go first: it shows as a rim around the black one and would
        // cover it if drawn last.
        for (const auto& pen : {QPen(Qt::white, 1.65), QPen(Qt::black, 0.85)}) {
            painter.setPen(pen);
            painter.drawLine(centre + QPointF(-1.6, -1.6), centre + QPointF(1.6, 1.6));
            painter.drawLine(centre + QPointF(-1.6, 1.6), centre + QPointF(1.6, -1.6));
        }
    }
    painter.restore();
}

std::optional<QImage> readThumbnail(const std::string& storedPath) {
    // Called for its exception alone: a path with invalid UTF-8 stops the report, so the check
    // stands outside the try block, whose failures merely yield no image.
    toWide(storedPath);
    std::optional<std::filesystem::path> file;
    try {
        file = storedMediaFile(dataDirectory(), storedPath);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!file) return std::nullopt;
    QImageReader reader(QString::fromStdString(file->string()));
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

// A blank path is skipped silently; a path that gives no image leaves the circle out and adds a
// message. The circle lies within column 23, between the edges 730.8984 and 748.125.
void drawThumbnail(QPainter& painter, const Row& row, double top, Result& result) {
    const std::string stored = inspectionFieldText(row.record, "drawing_path");
    if (stored.empty()) return;
    const auto image = readThumbnail(stored);
    if (!image) {
        result.messages.push_back(fmt::format("Drawing unavailable for record {}", row.record.id));
        return;
    }
    const QRectF circle(732.23, top + 1.79, 14.57, 14.57);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.save();
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(circle, *image);
    painter.restore();
    // The outline is drawn after the restore has dropped the circular clip, which would otherwise
    // cut away the outer half of the pen stroke.
    painter.save();
    painter.setPen(QPen(Qt::black, 0.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    painter.restore();
}

void drawRow(QPainter& painter, const Row& row, double top, Result& result, const MarkColumns& columns) {
    const auto cell = [&](std::size_t column, const std::string& value, double size, bool wrap) {
        drawText(painter, value, cellRect(column, top), result, Align::Centre, size, wrap);
    };
    if (row.transformers) drawText(painter, "\u0394", {103.2031, top + 1, 9, cellHeight}, result, Align::Centre, 8, false);
    cell(0, row.poleNumber, 6.5, true);
    cell(1, row.location, 7, true);
    cell(2, row.vintage, 7, false);
    cell(3, row.species, 7, false);
    cell(4, row.preservative, 7, false);
    // Height and class share column 5, the height at its upper right and the class at its lower
    // left, so they need boxes of their own instead of cellRect.
    drawText(painter, row.height, {380, top + 1, 15, 8}, result, Align::Centre, 6, false);
    drawText(painter, row.poleClass, {363, top + 9, 16, 8}, result, Align::Centre, 6, false);
    cell(6, row.construction, 7, true);
    cell(7, row.original, 7, false);
    cell(8, row.effective, 7, false);
    cell(9, row.previousTreatment, 7, true);
    cell(10, row.decayThis, 7, false);
    cell(11, row.decayLast, 7, false);
    for (std::size_t m = 0; m < columns.marks.size(); ++m) {
        if (columns.marks[m](row)) cell(13 + m, "X", 7, false);
    }
    cell(columns.tamblex, row.tamblexCount, 7, false);
    cell(columns.boron, row.boronCount, 7, false);

    if (row.estimated && !row.vintage.empty()) {
        painter.save();
        painter.setPen(QPen(Qt::black, 0.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(294.6359, top + 2, 20.0563, 14));
        painter.restore();
    }
    drawThumbnail(painter, row, top, result);
    drawText(painter, row.comments, {749.125, top + 1, 235.2344, cellHeight}, result, Align::Near, 7, true);
}

// Total t belongs under column 13 + t because columnTotals returns the marks and then the two
// counts in table order. The boxes start at 533, just below the twentieth row, which ends at
// 531.9391.
void drawTotals(QPainter& painter, const std::vector<Row>& rows, std::size_t first, std::size_t last,
                Result& result, Layout layout) {
    const auto totals = columnTotals(rows, first, last, layout);
    for (std::size_t t = 0; t < totals.size(); ++t) {
        const std::size_t c = 13 + t;
        const QRectF box(columnEdges[c] + 0.4, 533, columnEdges[c + 1] - columnEdges[c] - 0.8, 17);
        drawText(painter, fmt::to_string(totals[t]), box, result, Align::Centre, 6, false);
    }
}

}  // namespace

double rowTop(std::size_t k) { return 168.9631 + static_cast<double>(k) * rowPitch; }

// Insets the cell by one unit on each side: column 0 starts at 114.2031 and is 33.4375 wide. The
// right edge is read from column + 1, so 24 is the highest valid column.
QRectF cellRect(std::size_t column, double top) {
    return {columnEdges[column] + 1, top + 1, columnEdges[column + 1] - columnEdges[column] - 2, cellHeight};
}

std::u16string toWide(const std::string& text) {
    if (text.empty()) return {};
    auto wide = platform::decodeUtf8(text);
    if (!wide) throw std::runtime_error("Report contains invalid UTF-8 text.");
    return std::move(*wide);
}

// In this binary search low is a length known to fit and high the longest not yet ruled out. With
// ten units of which six fit, it tries 5, 8, 6 and 7 and settles on 6. It relies on fits accepting
// all prefixes shorter than an accepted one; if no length fits, the result is empty.
std::u16string truncatedToFit(std::u16string text, const std::function<bool(std::u16string_view)>& fits) {
    std::size_t low = 0;
    std::size_t high = text.size();
    while (low < high) {
        // Rounding up keeps the trial above low; rounded down, low 3 and high 4 would try 3 for
        // ever.
        const std::size_t trial = low + (high - low + 1) / 2;
        if (fits(std::u16string_view(text).substr(0, trial))) {
            low = trial;
        } else {
            high = trial - 1;
        }
    }
    text.resize(low);
    // The search counts UTF-16 units and can stop between the halves of a surrogate pair; the lone
    // first half is dropped.
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
    return text;
}

// A count that countValue cannot read adds 0 instead of failing the page. An empty range gives a
// full set of zeros.
std::vector<std::int64_t> columnTotals(const std::vector<Row>& rows, std::size_t first, std::size_t last,
                                       Layout layout) {
    const MarkColumns columns = markColumns(layout);
    std::vector<std::int64_t> totals(columns.marks.size() + 2, 0);
    last = std::min(last, rows.size());
    for (std::size_t i = first; i < last; ++i) {
        for (std::size_t m = 0; m < columns.marks.size(); ++m) totals[m] += columns.marks[m](rows[i]) ? 1 : 0;
        totals[columns.marks.size()] += countValue(rows[i].tamblexCount).value_or(0);
        totals[columns.marks.size() + 1] += countValue(rows[i].boronCount).value_or(0);
    }
    return totals;
}

// Measures with the same font, width and wrap setting it draws with, so the fit test matches the
// drawn result. A cut text adds one to truncatedFields, however much is lost. The pen is left
// black, so code that draws shapes sets its own.
void drawText(QPainter& painter, const std::string& text, const QRectF& box, Result& result, Align align,
              double size, bool wrap) {
    if (text.empty()) return;
    std::u16string wide = toWide(text);
    const ReportFont font(size);
    const auto fits = [&](std::u16string_view candidate) {
        const QSizeF measured = font.measure(
            QString::fromUtf16(candidate.data(), static_cast<qsizetype>(candidate.size())), box.width(), wrap);
        return measured.width() <= box.width() + 0.05 && measured.height() <= box.height() + 0.05;
    };
    if (!fits(wide)) {
        ++result.truncatedFields;
        wide = truncatedToFit(std::move(wide), fits);
    }
    painter.setPen(Qt::black);
    font.draw(painter, box, alignmentFlags(align, wrap), QString::fromStdU16String(wide));
}

// An empty range draws nothing, not even the header. Rows are placed by their offset from first,
// so the range should hold at most rowsPerPage rows: a twenty-first would start at 531.9391 and
// run into the totals.
void pageRows(QPainter& painter, const std::vector<Row>& rows, std::size_t first, std::size_t last,
              std::size_t pageNumber, std::size_t pageCount, Result& result, Layout layout) {
    last = std::min(last, rows.size());
    if (first >= last) return;
    const MarkColumns columns = markColumns(layout);
    drawHeader(painter, rows, first, last, pageNumber, pageCount, result);
    drawPlot(painter, rows, first, last);
    for (std::size_t i = first; i < last; ++i) {
        if (inspectionFieldText(rows[i].record, "effective_basis") == "disposition-assigned") {
            drawText(painter, screeningNote, {113, 597, 872, 9}, result, Align::Near, 6, false);
            break;
        }
    }
    for (std::size_t i = first; i < last; ++i) drawRow(painter, rows[i], rowTop(i - first), result, columns);
    drawTotals(painter, rows, first, last, result, layout);
}

}  // namespace pole::reports
