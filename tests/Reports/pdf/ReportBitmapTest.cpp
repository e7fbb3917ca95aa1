/*
 * Checks that a report form saved as PNG gives the same page pixels in each of the tested pixel
 * formats, and that a form of the wrong size or without an image is refused. A drawn picture is
 * saved, read back with readReportForm, laid over a used page by copyForm and compared with the
 * picture itself.
 */
#include "PdfCheck.h"
#include "Reports/ReportBitmap.h"
#include "Reports/ReportExport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace pole::reports;
using norv::test::refusalOf;

// A form-sized picture: gray lines and text on white, and, when `colour`,
// a red and a blue box.
QImage picture(bool colour) {
    QImage image(reportImageWidth, reportImageHeight, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 3));
    // The lines lean 40 pixels over their height, so antialiasing adds shades between the pen's
    // gray and white, which each format has to carry through.
    for (int x = 100; x < reportImageWidth; x += 333) painter.drawLine(x, 50, x + 40, 2400);
    painter.drawText(QRect(200, 200, 800, 100), Qt::AlignCenter, QStringLiteral("POLE #"));
    if (colour) {
        painter.fillRect(QRect(3000, 100, 300, 200), QColor(200, 20, 20));
        painter.fillRect(QRect(3400, 100, 300, 200), QColor(20, 40, 220));
    }
    return image;
}

QImage pageOf(const QImage& form) {
    QImage page = largeImage(form.size(), reportPageFormat);
    page.fill(Qt::green);  // whatever the last page left
    copyForm(form, page);
    return page;
}

TEST(ReportBitmap, FormsInEveryImageFormatGiveTheSamePage) {
    norv::test::TempDir dir;
    struct Case {
        const char* name;
        bool colour;
        QImage::Format saved;
    };
    const Case cases[] = {
        {"8-bit gray", false, QImage::Format_Grayscale8}, {"16-bit gray", false, QImage::Format_Grayscale16},
        {"palette", false, QImage::Format_Indexed8},       {"RGB", true, QImage::Format_RGB888},
        {"RGBA", true, QImage::Format_ARGB32},            {"16-bit RGB", true, QImage::Format_RGBX64},
    };
    const QImage gray = picture(false), colour = picture(true);
    for (const Case& c : cases) {
        // The gray and palette formats get the picture without coloured boxes, so saving costs no
        // colour and the comparison can be exact.
        const QImage& drawn = c.colour ? colour : gray;
        const fs::path file = dir / (std::string(c.name) + ".png");
        ASSERT_TRUE(drawn.convertToFormat(c.saved).save(QString::fromStdString(file.string()), "PNG")) << c.name;
        const QImage form = readReportForm(file);
        EXPECT_TRUE(form.format() == QImage::Format_Grayscale8 || form.format() == reportPageFormat) << c.name;
        const QImage page = pageOf(form);
        EXPECT_EQ(page.format(), reportPageFormat) << c.name;
        // The expected page comes straight from the drawing and not from the file, so a loss in
        // saving, reading or copying shows.
        EXPECT_TRUE(page == drawn.convertToFormat(reportPageFormat)) << c.name;
    }
}

TEST(ReportBitmap, RefusesFormsOfAnotherSizeOrNoImage) {
    norv::test::TempDir dir;
    QImage tall(reportImageWidth, reportImageHeight + 1, QImage::Format_Grayscale8);
    tall.fill(255);
    ASSERT_TRUE(tall.save(QString::fromStdString((dir / "tall.png").string())));
    norv::test::writeFile(dir / "text.png", "not an image");
    struct Case {
        fs::path file;
        std::string message;
    };
    // A file that is no image and a file that does not exist give the same message; only a
    // readable image gets as far as the size check, where one extra row is enough to fail.
    const Case cases[] = {
        {dir / "tall.png", "Unexpected report form dimensions."},
        {dir / "text.png", "Report form background is unavailable."},
        {dir / "none.png", "Report form background is unavailable."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { readReportForm(c.file); }), c.message) << c.file;
}

}  // namespace
