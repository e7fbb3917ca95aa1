// Draws the paper inspection report form of each layout as a 4200 x 2550
// PNG: the header boxes, the pole table with its column edges and captions,
// the totals row, the pole position square and the inspector box, at the
// positions the report writes its values into.
#include "Reports/ReportExport.h"
#include "Reports/ReportFont.h"
#include "Reports/ReportPage.h"
#include "Reports/ReportPages.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace pole::reports;

constexpr double tableTop = 95.0;         // captions of columns 2 to 24 start here
constexpr double narrowTableTop = 148.0;  // columns 0 and 1 sit below the map boxes
constexpr double totalsTop = 533.0;
constexpr double totalsBottom = 550.0;

void caption(QPainter& painter, const QRectF& box, const QString& text, double size, int flags) {
    painter.setPen(Qt::black);
    ReportFont(size).draw(painter, box, flags, text);
}

// A box the report writes into, with its caption on the left, `gap` before it.
void labelledBox(QPainter& painter, const QRectF& box, const QString& text, double captionWidth, double size = 6,
                 double gap = 2) {
    painter.setPen(QPen(Qt::black, 0.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    caption(painter, QRectF(box.x() - captionWidth - gap, box.y(), captionWidth, box.height()), text, size,
            Qt::AlignRight | Qt::AlignVCenter);
}

std::array<QString, 25> columnCaptions(Layout layout) {
    std::array<QString, 25> captions{"POLE #", "LOCATION", "YEAR", "SPECIES", "TREAT", "HT / CL", "CONST",
                                     "ORIG CIRC", "EFF CIRC", "PREV TREAT", "DECAY THIS", "DECAY LAST", ""};
    const std::vector<QString> marks =
        layout == Layout::Wrzn
            ? std::vector<QString>{"VISUAL", "SOUND & BORE", "PARTIAL NO DECAY", "PARTIAL DECAY", "EXCAV NO DECAY",
                                   "EXCAV DECAY", "REJECT / DANGER", "INTERNAL TREAT", "TAMBLEX", "BORON"}
            : std::vector<QString>{"VISUAL", "SOUND & BORE", "EXCAV NO DECAY", "EXCAV DECAY", "REJECT / DANGER",
                                   "INTERNAL TREAT", "TAMBLEX", "BORON", "", ""};
    for (std::size_t m = 0; m < marks.size(); ++m) captions[13 + m] = marks[m];
    captions[23] = "DIAGRAM";
    captions[24] = "COMMENTS";
    return captions;
}

void drawTable(QPainter& painter, Layout layout) {
    const auto captions = columnCaptions(layout);
    const double bottom = rowTop(rowsPerPage);
    const std::size_t lastCounted = layout == Layout::Wrzn ? 22 : 20;
    painter.setPen(QPen(Qt::black, 0.6));
    for (std::size_t e = 0; e < columnEdges.size(); ++e) {
        const double top = e <= 2 ? narrowTableTop : tableTop;
        painter.drawLine(QPointF(columnEdges[e], top), QPointF(columnEdges[e], e >= 13 && e <= lastCounted + 1 ? totalsBottom : bottom));
    }
    painter.drawLine(QPointF(columnEdges[0], narrowTableTop), QPointF(columnEdges[2], narrowTableTop));
    painter.drawLine(QPointF(columnEdges[2], tableTop), QPointF(columnEdges[25], tableTop));
    for (std::size_t k = 0; k <= rowsPerPage; ++k) {
        painter.setPen(QPen(Qt::black, k == 0 ? 0.8 : 0.4));
        painter.drawLine(QPointF(columnEdges[0], rowTop(k)), QPointF(columnEdges[25], rowTop(k)));
    }
    // The transformer mark stands in a narrow box before the pole number.
    painter.setPen(QPen(Qt::black, 0.4));
    painter.drawRect(QRectF(103.2031, rowTop(0), columnEdges[0] - 103.2031, bottom - rowTop(0)));
    caption(painter, QRectF(95, rowTop(0) - 12, 20, 10), QStringLiteral("XFMR"), 4, Qt::AlignCenter);

    // Height over class in the split column.
    painter.setPen(QPen(Qt::black, 0.3));
    for (std::size_t k = 0; k < rowsPerPage; ++k)
        painter.drawLine(QPointF(columnEdges[5] + 1, rowTop(k) + 9), QPointF(columnEdges[6] - 1, rowTop(k) + 9));

    for (std::size_t c = 0; c < captions.size(); ++c) {
        if (captions[c].isEmpty()) continue;
        const double left = columnEdges[c];
        const double width = columnEdges[c + 1] - left;
        const double top = c <= 1 ? narrowTableTop : tableTop;
        const double height = rowTop(0) - top;
        if (width >= 30) {
            caption(painter, QRectF(left + 1, top + 1, width - 2, height - 2), captions[c], 6,
                    Qt::AlignCenter | Qt::TextWordWrap);
            continue;
        }
        painter.save();
        painter.translate(left + width / 2, rowTop(0) - 2);
        painter.rotate(-90);
        caption(painter, QRectF(0, -width / 2, height - 4, width), captions[c], 5.5, Qt::AlignLeft | Qt::AlignVCenter);
        painter.restore();
    }

    // The totals row under the counted columns.
    painter.setPen(QPen(Qt::black, 0.6));
    painter.drawRect(QRectF(columnEdges[13], totalsTop, columnEdges[lastCounted + 1] - columnEdges[13], totalsBottom - totalsTop));
    caption(painter, QRectF(columnEdges[11], totalsTop, columnEdges[13] - columnEdges[11] - 3, totalsBottom - totalsTop),
            QStringLiteral("TOTALS"), 6, Qt::AlignRight | Qt::AlignVCenter);
}

QImage drawForm(Layout layout) {
    QImage image(reportImageWidth, reportImageHeight, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(4.1666665, 4.1666665);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    // The tablet form covers x 25 to 310 of the top band with a title of its
    // own: the printed title lies inside it, the customer caption right of it.
    caption(painter, QRectF(28, 18, 280, 20),
            layout == Layout::Wrzn ? QStringLiteral("POLE INSPECTION REPORT  (w/ PARTIAL)")
                                   : QStringLiteral("POLE INSPECTION REPORT"),
            13, Qt::AlignLeft | Qt::AlignVCenter);
    labelledBox(painter, {343, 42, 340, 13}, QStringLiteral("CUSTOMER"), 33, 5.5, 0.5);
    labelledBox(painter, {75, 74, 50, 14}, QStringLiteral("PAGE"), 30);
    labelledBox(painter, {201, 74, 98, 14}, QStringLiteral("JOB #"), 30);
    labelledBox(painter, {336, 74, 87, 14}, QStringLiteral("DATE"), 30);
    labelledBox(painter, {482, 74, 245, 14}, QStringLiteral("WEATHER"), 45);
    labelledBox(painter, {115, 91, 177, 28}, QStringLiteral("MAP #"), 20);
    labelledBox(painter, {115, 123, 177, 22}, QStringLiteral("T/R/S"), 20);
    labelledBox(painter, {480, 571, 240, 16}, QStringLiteral("INSPECTOR"), 50);

    // The square the pole positions are plotted in, north up.
    painter.setPen(QPen(Qt::black, 0.5));
    painter.drawRect(QRectF(40, 110, 52, 52));
    caption(painter, QRectF(40, 99, 52, 10), QStringLiteral("POLES  (N \u2191)"), 5, Qt::AlignCenter);

    drawTable(painter, layout);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: make-report-backgrounds <folder>\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    // Saved as 8-bit gray, which holds every pixel of the black-on-white
    // form and decodes several times faster than RGB.
    const auto save = [&](Layout layout, const char* name) {
        return drawForm(layout).convertToFormat(QImage::Format_Grayscale8).save(QString::fromStdString(folder + name));
    };
    const bool saved = save(Layout::Legacy, "/report-background-legacy.png") &&
                       save(Layout::Wrzn, "/report-background-wrzn.png");
    if (!saved) std::fputs("make-report-backgrounds: cannot write the images\n", stderr);
    return saved ? 0 : 1;
}
