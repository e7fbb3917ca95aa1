/*
 * Checks how report rows are laid out and drawn, partly by calling functions such as
 * truncatedToFit and columnTotals directly, partly by painting onto a QImage and counting dark
 * pixels. Canvas carries most of the painted tests: draw puts rows on its white bitmap through
 * pageRows, then ink measures a box given by cellRect or by plain page coordinates. A Result goes
 * along with the drawing and collects the truncation count and the messages that tests read
 * afterwards. The thumbnail test also points the global data directory at a temporary folder and
 * has to clear it again.
 */
#include "Configuration/Folders.h"
#include "Reports/ReportPage.h"
#include "TestSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace pole::reports;
using norv::test::refusalOf;

// Bitmap pixels per page unit: a page of 1008 by 612 units comes out at the 4200 by 2550 pixels of
// Canvas.
constexpr double scale = 4.1666665;

// A white page bitmap drawn with the report's transform.
struct Canvas {
    QImage image{4200, 2550, QImage::Format_RGB888};
    Canvas() { image.fill(Qt::white); }

    // The painter is local, so painting has ended by the time draw returns and ink can read the
    // finished image.
    void draw(const std::vector<Row>& rows, Result& result, Layout layout) {
        QPainter painter(&image);
        painter.scale(scale, scale);
        pageRows(painter, rows, 0, rows.size(), 1, 1, result, layout);
    }
    // Dark pixels inside a box given in page units.
    int ink(const QRectF& box) const {
        int count = 0;
        // Edges round to the nearest pixel and the loops leave out the right and bottom ones, so
        // adjoining boxes share no pixels. The box {64, 158, 4, 4} covers x 267 to 282 and y 658
        // to 674, which is 272 pixels.
        const QRect pixels(QPointF(box.left() * scale, box.top() * scale).toPoint(),
                           QPointF(box.right() * scale, box.bottom() * scale).toPoint());
        for (int y = pixels.top(); y < pixels.bottom(); ++y) {
            for (int x = pixels.left(); x < pixels.right(); ++x) count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
        return count;
    }
};

TEST(ReportPage, TruncationKeepsTheLongestFittingPrefix) {
    struct Case {
        std::u16string text;
        std::size_t fitting;
        std::u16string expected;
    };
    // Lengths count UTF-16 units, and the emoji takes two of them. With room for 3, a cut there
    // would leave half a pair, so the result falls back to 2 units.
    const Case cases[] = {
        {u"abcdef", 6, u"abcdef"},
        {u"abcdef", 3, u"abc"},
        {u"abcdef", 0, u""},
        {u"ab\U0001F600cd", 3, u"ab"},  // the pair is dropped whole
        {u"ab\U0001F600cd", 4, u"ab\U0001F600"},
        {u"x", 1, u"x"},
    };
    for (const Case& c : cases) {
        int trials = 0;
        const auto cut = truncatedToFit(c.text, [&](std::u16string_view prefix) {
            ++trials;
            return prefix.size() <= c.fitting;
        });
        EXPECT_EQ(cut, c.expected);
        // Six units allow seven lengths, 0 to 6, which halving settles in three trials; the limit
        // leaves one spare.
        EXPECT_LE(trials, 4) << "halving, not one trial per length";
    }
}

TEST(ReportPage, TextsAreCutOrWrappedToTheirBoxes) {
    QImage image(1008, 612, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    // One Result serves all the calls below, so truncatedFields is a running count: 0, 1, 1, 2.
    Result result;
    const QRectF species = cellRect(3, rowTop(0));
    drawText(painter, "SP", species, result, Align::Centre, 7, false);
    EXPECT_EQ(result.truncatedFields, 0u);
    drawText(painter, "Southern Yellow Pine, treated", species, result, Align::Centre, 7, false);
    EXPECT_EQ(result.truncatedFields, 1u);
    drawText(painter, "Corner of Elm Street and Oak", cellRect(1, rowTop(0)), result, Align::Centre, 7, true);
    EXPECT_EQ(result.truncatedFields, 1u) << "a location wraps inside its cell";
    // Even with wrapping, 400 letters without a blank do not fit the cell, so this text is counted
    // as cut.
    drawText(painter, std::string(400, 'w'), cellRect(1, rowTop(0)), result, Align::Centre, 7, true);
    EXPECT_EQ(result.truncatedFields, 2u);
    drawText(painter, "", species, result, Align::Centre, 7, false);
    // In UTF-8 the byte 0xC3 opens a two-byte sequence, which a parenthesis cannot continue.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { drawText(painter, "bad \xC3(", species, result, Align::Near, 7, false); }),
              "Report contains invalid UTF-8 text.");
    EXPECT_EQ(toWide(""), u"");
}

TEST(ReportPage, RowsEndAboveTheTotals) {
    // Rows count from 0, so this is the twentieth; its bottom edge leaves about 2 units before
    // 533.
    const QRectF last = cellRect(0, rowTop(19));
    EXPECT_NEAR(last.bottom(), 530.94, 0.01);
    EXPECT_LT(last.bottom(), 533.0);
    EXPECT_DOUBLE_EQ(cellRect(24, rowTop(0)).left(), 749.125);
}

TEST(ReportPage, MarksLandInTheirLayoutsColumns) {
    struct Case {
        const char* name;
        void (*mark)(Row&);
        Layout layout;
        int column;  // -1: drawn nowhere
    };
    // Each case sets one mark on an otherwise default row. Legacy has no partial columns, so
    // reject moves from 19 to 17 and internal from 20 to 18.
    const Case cases[] = {
        {"wrzn visual", [](Row& r) { r.marks.visual = true; }, Layout::Wrzn, 13},
        {"wrzn partial no decay", [](Row& r) { r.marks.partialNo = true; }, Layout::Wrzn, 15},
        {"wrzn partial decay", [](Row& r) { r.marks.partialDecay = true; }, Layout::Wrzn, 16},
        {"wrzn excavate decay", [](Row& r) { r.marks.excavateDecay = true; }, Layout::Wrzn, 18},
        {"wrzn reject", [](Row& r) { r.rejectOrDanger = true; }, Layout::Wrzn, 19},
        {"wrzn internal", [](Row& r) { r.internalTreat = true; }, Layout::Wrzn, 20},
        {"legacy sound and bore", [](Row& r) { r.marks.soundAndBore = true; }, Layout::Legacy, 14},
        {"legacy excavate no decay", [](Row& r) { r.marks.excavateNo = true; }, Layout::Legacy, 15},
        {"legacy reject", [](Row& r) { r.rejectOrDanger = true; }, Layout::Legacy, 17},
        {"legacy internal", [](Row& r) { r.internalTreat = true; }, Layout::Legacy, 18},
        {"legacy has no partial column", [](Row& r) { r.marks.partialDecay = true; }, Layout::Legacy, -1},
    };
    for (const Case& c : cases) {
        Row row;
        c.mark(row);
        // A fresh bitmap per case, since ink left by the previous mark would fail the checks for
        // blank columns.
        Canvas canvas;
        Result result;
        canvas.draw({row}, result, c.layout);
        for (int column = 13; column <= 22; ++column) {
            const int ink = canvas.ink(cellRect(static_cast<std::size_t>(column), rowTop(0)));
            // A column of -1 matches none of these, so that case demands blank cells from 13
            // through 22.
            if (column == c.column) {
                EXPECT_GT(ink, 20) << c.name << " column " << column;
            } else {
                EXPECT_EQ(ink, 0) << c.name << " column " << column;
            }
        }
    }
}

TEST(ReportPage, TotalsCountMarksAndReadableTreatmentCounts) {
    std::vector<Row> rows(4);
    const char* tamblex[] = {"3", "", "x", "12"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].tamblexCount = tamblex[i];
        // 2147483648 is one above the largest signed 32-bit integer. Neither it nor -1 adds to the
        // boron total, which stays 0.
        rows[i].boronCount = i == 0 ? "2147483648" : "-1";
        rows[i].marks.visual = i != 2;
        rows[i].marks.partialNo = true;
    }
    // Entry n belongs to column 13 + n. Three rows have the visual mark, all four have partialNo,
    // and the tamblex counts give 3 + 12 = 15 because the empty text and "x" add nothing. Legacy
    // has two entries fewer, the partial ones.
    EXPECT_EQ(columnTotals(rows, 0, 4, Layout::Wrzn), (std::vector<std::int64_t>{3, 0, 4, 0, 0, 0, 0, 0, 15, 0}));
    EXPECT_EQ(columnTotals(rows, 0, 4, Layout::Legacy), (std::vector<std::int64_t>{3, 0, 0, 0, 0, 0, 15, 0}));
    // A range reaching past the four rows is cut to what exists: the last row alone counts, with
    // one visual mark and 12.
    EXPECT_EQ(columnTotals(rows, 3, 9, Layout::Legacy), (std::vector<std::int64_t>{1, 0, 0, 0, 0, 0, 12, 0}));
}

TEST(ReportPage, PlotsPolesAndRingsThumbnailsInTheirPlaces) {
    norv::test::TempDir data;
    pole::setDataDirectoryOverride(data.path());
    const auto media = data / "media" / "4";
    std::filesystem::create_directories(media);
    QImage drawing(64, 64, QImage::Format_RGB888);
    drawing.fill(Qt::black);
    ASSERT_TRUE(drawing.save(QString::fromStdString((media / "drawing-a.bmp").string()), "BMP"));

    std::vector<Row> rows(3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].record.id = static_cast<std::int64_t>(i) + 3;
        rows[i].record.gps = pole::GpsReading{};
        // With one longitude and latitudes rising by 0.001, the poles lie on a vertical line,
        // rows[0] southernmost.
        rows[i].record.gps->latitude = 45.0 + static_cast<double>(i) * 0.001;
        rows[i].record.gps->longitude = -93.0;
    }
    // The ids run 3, 4, 5, so this bitmap lies in the folder named after its own record. The other
    // two paths give a message instead: one leads outside the media folder, one to a file that
    // does not exist.
    rows[1].record.fields["drawing_path"] = (media / "drawing-a.bmp").string();
    rows[2].record.fields["drawing_path"] = (data / "media" / "9" / "missing.bmp").string();
    rows[0].record.fields["drawing_path"] = "/etc/passwd";
    Canvas canvas;
    Result result;
    canvas.draw(rows, result, Layout::Wrzn);
    // Cleared once the drawing is done, so that later tests in this process do not look into the
    // temporary folder.
    pole::setDataDirectoryOverride({});

    EXPECT_EQ(result.messages,
              (std::vector<std::string>{"Drawing unavailable for record 3", "Drawing unavailable for record 5"}));
    const double top = rowTop(1);
    // The box is about 33 pixels a side, some 1,100 in all, so 500 asks for nearly half of them to
    // be dark.
    EXPECT_GT(canvas.ink({735, top + 5, 8, 8}), 500) << "the thumbnail fills its circle";
    EXPECT_EQ(canvas.ink({731, top + 1, 1.2, 1.2}), 0) << "the corners of the square stay clear";
    EXPECT_EQ(canvas.ink({731, rowTop(0) + 5, 16, 8}), 0);
    // South pole at the bottom, north pole at the top of the 48-unit square.
    EXPECT_GT(canvas.ink({64, 158, 4, 4}), 0);
    EXPECT_GT(canvas.ink({64, 110, 4, 4}), 0);
    // This strip lies left of the vertical line of poles, which runs near x 66, and must stay
    // blank.
    EXPECT_EQ(canvas.ink({42, 112, 16, 48}), 0);
}

}  // namespace
