// Draws the invoice page every template is printed on, as a 1836 x 2376
// PNG (a 612 x 792 point page at three pixels a point): the title, the
// billing block, the date and number boxes, the item table with twelve rows
// and the total box, where the built-in layout prints its nine fields. The
// top left stays blank for the company block.
#include "Invoice/InvoicePdf.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <string>

namespace {

using pole::invoice::fitText;

constexpr double rowTop = 299;
constexpr double rowHeight = 28;
constexpr int rows = 12;
constexpr double tableBottom = rowTop + rows * rowHeight;
constexpr double totalTop = 645;

const QColor rule(0x5A, 0x64, 0x69);
const QColor band(0xE6, 0xE9, 0xEA);

void caption(QPainter& painter, const char* text, const QRectF& box, Qt::Alignment align, double size = 7.5) {
    fitText(painter, text, box, size, align, true, false, false);
}

QImage drawInvoiceForm() {
    QImage image(1836, 2376, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(3, 3);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    fitText(painter, "INVOICE", {330, 30, 242, 40}, 26, Qt::AlignRight, true, false, false);
    painter.setPen(QPen(rule, 1.2));
    painter.drawLine(QPointF(330, 74), QPointF(572, 74));

    // Billing block: customer (317, 124) and address (317, 141) below it.
    caption(painter, "BILL TO", {317, 108, 120, 13}, Qt::AlignLeft);
    painter.setPen(QPen(rule, 0.5));
    painter.drawRect(QRectF(312, 121, 262, 83));

    // Date and number boxes on one band.
    caption(painter, "INVOICE DATE", {40, 206, 82, 21}, Qt::AlignLeft);
    caption(painter, "INVOICE NO.", {330, 206, 74, 21}, Qt::AlignLeft);
    painter.drawRect(QRectF(122, 206, 189, 21));
    painter.drawRect(QRectF(403, 206, 171, 21));

    // Item table: a head band, twelve rows and four columns.
    painter.fillRect(QRectF(40, rowTop - 26, 532, 24), band);
    caption(painter, "QTY", {45, rowTop - 26, 55, 24}, Qt::AlignHCenter);
    caption(painter, "DESCRIPTION", {111, rowTop - 26, 264, 24}, Qt::AlignLeft);
    caption(painter, "UNIT PRICE", {385, rowTop - 26, 87, 24}, Qt::AlignRight);
    caption(painter, "AMOUNT", {484, rowTop - 26, 81, 24}, Qt::AlignRight);
    painter.setPen(QPen(rule, 0.5));
    for (int k = 0; k <= rows; ++k)
        painter.drawLine(QPointF(40, rowTop + k * rowHeight), QPointF(572, rowTop + k * rowHeight));
    for (const double x : {40.0, 105.0, 380.0, 478.0, 572.0})
        painter.drawLine(QPointF(x, rowTop - 26), QPointF(x, tableBottom));

    // Total box where the total is printed (472, 645, 93 x 24).
    caption(painter, "TOTAL", {370, totalTop, 90, 24}, Qt::AlignRight, 10);
    painter.setPen(QPen(rule, 0.8));
    painter.drawRect(QRectF(468, totalTop - 1, 104, 27));

    painter.setPen(QPen(rule, 0.5));
    painter.drawLine(QPointF(40, 730), QPointF(572, 730));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: make-invoice-background <folder>\n", stderr);
        return 2;
    }
    // 8-bit gray holds the whole form and keeps the file small.
    const bool saved = drawInvoiceForm()
                           .convertToFormat(QImage::Format_Grayscale8)
                           .save(QString::fromStdString(std::string(argv[1]) + "/invoice-background.png"));
    if (!saved) std::fputs("make-invoice-background: cannot write the image\n", stderr);
    return saved ? 0 : 1;
}
