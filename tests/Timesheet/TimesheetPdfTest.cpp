/*
 * Checks the timesheet PDF from several sides: its page count and structure through command line
 * PDF tools, its look by counting pixels, and its refusals by their exact sentences. sheetOf()
 * supplies a valid sheet that tests alter. Layout tests either draw a page straight into an image
 * with drawn() and measure it with ink(), or write a whole file and turn it back into images. Each
 * file goes to a temporary folder, whose contents are then compared to show that a refused or
 * failed write leaves nothing behind.
 */
#include "BrandingFixture.h"
#include "Configuration/Folders.h"
#include "PdfCheck.h"
#include "TestSupport.h"
#include "Timesheet/TimesheetPdf.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace pole::timesheet;
using norv::test::checked;
using norv::test::folderNames;
using norv::test::infoValue;
using norv::test::quoted;
using norv::test::readFile;
using norv::test::TempDir;

fs::path defaultLogo() {
    return pole::assetsDirectory() / "fenwoldLogo_Color.png";
}

Sheet sheetOf(std::size_t rows) {
    Sheet sheet;
    sheet.weekEnding = "2025-03-08";
    sheet.inspector = "Ann Lee";
    sheet.jobNumber = "J-4471";
    sheet.customer = "Prairie Electric";
    sheet.notes = "Rain on Tuesday.";
    for (std::size_t i = 0; i < rows; ++i) {
        Row row;
        row.name = i == 0 ? "Ann Lee" : "Crew Member " + std::string(1, static_cast<char>('A' + i % 26));
        row.quarters = {std::nullopt, 32, 33, 34, 35, 0, std::nullopt};
        sheet.rows.push_back(row);
    }
    return sheet;
}

// One page drawn as the writer draws it, without the default logo.
QImage drawn(const Sheet& sheet, std::size_t first, std::size_t count, const fs::path& branding = {}) {
    QImage page(bitmapWidth, bitmapHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // Drawing code works in page units of 1/72 inch; three pixels to a unit turn 612 x 792 into
    // 1836 x 2376.
    painter.scale(3, 3);
    PageContext context{painter, branding, QPen(Qt::black, 0.7)};
    renderPage(context, sheet, first, count, 0, 1);
    return page;
}

// Dark pixels inside a page rectangle (page units), its border left out.
int ink(const QImage& page, QRectF rect) {
    // Four pixels are trimmed from each side, more than the 0.7 unit line (about 2 pixels) takes
    // up. A day cell of 30 x 18 units is 90 x 54 pixels, of which 82 x 46 are counted, so an empty
    // cell gives 0.
    const QRect pixels = QRectF(rect.x() * 3, rect.y() * 3, rect.width() * 3, rect.height() * 3).toRect().adjusted(4, 4, -4, -4);
    int count = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (qGray(page.pixel(x, y)) < 128) ++count;
    return count;
}

// Pixels of a page rendered at 72 dpi (one per page unit) inside a rectangle.
int pixelsLike(const QImage& page, QRectF rect, const std::function<bool(QColor)>& like) {
    int count = 0;
    const QRect pixels = rect.toRect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (like(page.pixelColor(x, y))) ++count;
    return count;
}

std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<none>";
}

TEST(TimesheetPdf, ThirteenRowsToAPageOfUsLetter) {
    struct Case {
        std::size_t rows;
        std::size_t pages;
    };
    // The counts lie on both sides of a full page: 13 rows still fit on one, the 14th opens a
    // second, and the 27th a third.
    const std::vector<Case> cases = {{1, 1}, {13, 1}, {14, 2}, {27, 3}};
    for (const auto& c : cases) {
        TempDir folder;
        const fs::path target = folder / "Timesheet.pdf";
        EXPECT_EQ(writePdf(target, defaultLogo(), sheetOf(c.rows), {}), c.pages) << c.rows;
        checked("qpdf --check " + quoted(target));
        const std::string info = checked("pdfinfo " + quoted(target));
        EXPECT_EQ(infoValue(info, "Pages"), std::to_string(c.pages)) << c.rows;
        EXPECT_EQ(infoValue(info, "Page size"), "612 x 792 pts (letter)") << c.rows;
        // The target is the only file in the folder, so a successful write leaves no temporary
        // either.
        EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"Timesheet.pdf"});

        const std::string pdf = readFile(target);
        // The second line is a PDF comment with four bytes above 127, which marks the file as
        // binary for programs that move it.
        EXPECT_EQ(pdf.substr(0, 15), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        const auto xref = norv::test::readXref(pdf);
        // The table grows by three entries a page on top of a fixed three: one page gives 6, three
        // pages give 12.
        EXPECT_EQ(xref.size, 3 * c.pages + 3);
        EXPECT_TRUE(xref.offsetsPointAtObjects);
        EXPECT_TRUE(xref.trailerMatches);
        EXPECT_NE(pdf.find("/Width 1836 /Height 2376 /ColorSpace /DeviceRGB"), std::string::npos);
        // Every page is one image: there is no text to extract.
        EXPECT_EQ(checked("pdftotext " + quoted(target) + " - | tr -d ' \\n\\f'"), "");
    }
}

TEST(TimesheetPdf, PagesAreRenderedAsImagesOfTheForm) {
    TempDir folder;
    const fs::path target = folder / "Timesheet.pdf";
    ASSERT_EQ(writePdf(target, defaultLogo(), sheetOf(14), {}), 2u);
    // At 36 dpi two points share a pixel, so pixel (19, 121) is the point (38, 242). A thin line
    // turns grey at this scale, hence the loose limit of 160 for a drawn one.
    checked("pdftoppm -r 36 -png " + quoted(target) + " " + quoted(folder / "page"));
    for (const char* name : {"page-1.png", "page-2.png"}) {
        QImage page(QString::fromStdString((folder / name).string()));
        ASSERT_FALSE(page.isNull()) << name;
        EXPECT_EQ(page.size(), QSize(306, 396)) << name;  // 612 x 792 points at half scale
        // The grid's top left corner is drawn, the margin is not.
        EXPECT_LT(qGray(page.pixel(19, 121)), 160) << name;
        EXPECT_GT(qGray(page.pixel(5, 5)), 240) << name;
    }
}

TEST(TimesheetPdf, RowsPrintTheirHoursAndTotals) {
    Sheet sheet = sheetOf(2);
    // Row 1 loses all its hours to show that its total still prints as 0, while the empty day
    // cells of row 0 print nothing.
    sheet.rows[1].quarters = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              std::nullopt};
    // 96 quarters are a full day of 24 hours, and 96 + 74 = 170 quarters print as 42.5.
    sheet.rows.push_back({0, "Long Hours", {96, 74, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}});
    const QImage page = drawn(sheet, 0, 3);
    // Seven day columns of 30 units run from 282 to 492, where the total column starts; rows are
    // 18 units high from 268 down.
    const auto cell = [](int row, int day) { return QRectF(282.0 + 30 * day, 268.0 + 18 * row, 30, 18); };
    const auto total = [](int row) { return QRectF(492, 268.0 + 18 * row, 44, 18); };
    EXPECT_EQ(ink(page, cell(0, 0)), 0);  // no value: nothing printed
    EXPECT_GT(ink(page, cell(0, 1)), 0);
    EXPECT_GT(ink(page, cell(0, 5)), 0);  // 0 prints
    EXPECT_GT(ink(page, total(1)), 0);    // a row without hours totals 0
    EXPECT_GT(ink(page, total(2)), ink(page, total(1)));  // "42.5" is wider than "0"
    // The column right of the total, from 536 to 574, stays blank in all 13 rows, whether used or
    // not.
    for (int row = 0; row < 13; ++row) EXPECT_EQ(ink(page, QRectF(536, 268.0 + 18 * row, 38, 18)), 0) << row;
    // Rows past the last person keep their grid but have no name, hours or total.
    for (int row = 3; row < 13; ++row) {
        EXPECT_EQ(ink(page, QRectF(38, 268.0 + 18 * row, 244, 18)), 0) << row;
        for (int day = 0; day < 7; ++day) EXPECT_EQ(ink(page, cell(row, day)), 0) << row;
        EXPECT_EQ(ink(page, total(row)), 0) << row;
    }
    EXPECT_EQ(weekEndingText("2025-03-08"), "March 08, 2025");
    EXPECT_EQ(weekEndingText("2024-12-28"), "December 28, 2024");

    // A long name stays within its cell and on one line.
    sheet.rows[1].name = std::string(80, 'W');
    const QImage cut = drawn(sheet, 0, 3);
    EXPECT_GT(ink(cut, QRectF(41, 286, 238, 18)), 0);
    // The row below the long name must hold exactly as much ink as before, so nothing has wrapped
    // into it.
    EXPECT_EQ(ink(cut, QRectF(41, 304, 238, 18)), ink(page, QRectF(41, 304, 238, 18)));
}

TEST(TimesheetPdf, BrandingReplacesTheDefaultCompanyBlock) {
    TempDir folder;
    const auto green = [](QColor c) { return c.green() > 100 && c.red() < 100 && c.blue() < 100; };
    const auto red = [](QColor c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; };
    const fs::path off = norv::test::writeBranding(folder.path(), false, true);
    // No branding file and a branding file that is switched off must both give the default logo,
    // seen here as green pixels, and none of the red company logo.
    for (const auto& branding : {fs::path{}, off}) {
        TempDir out;
        ASSERT_EQ(writePdf(out / "t.pdf", defaultLogo(), sheetOf(1), branding), 1u);
        // At 72 dpi one pixel is one page unit, so the rectangles below are in the page's own
        // measure.
        checked("pdftoppm -r 72 -png -singlefile " + quoted(out / "t.pdf") + " " + quoted(out / "page"));
        const QImage page(QString::fromStdString((out / "page.png").string()));
        EXPECT_GT(pixelsLike(page, QRectF(42, 36, 160, 78), green), 100);
        EXPECT_EQ(pixelsLike(page, QRectF(40, 32, 190, 148), red), 0);
    }
    const fs::path on = norv::test::writeBranding(folder.path(), true, true);
    TempDir out;
    ASSERT_EQ(writePdf(out / "t.pdf", defaultLogo(), sheetOf(1), on), 1u);
    checked("pdftoppm -r 72 -png -singlefile " + quoted(out / "t.pdf") + " " + quoted(out / "page"));
    const QImage page(QString::fromStdString((out / "page.png").string()));
    // The search for green covers the whole company block with a margin around it: the default
    // logo must be gone, not merely covered in part.
    EXPECT_EQ(pixelsLike(page, QRectF(39, 31, 192, 151), green), 0);
    EXPECT_GT(pixelsLike(page, QRectF(40, 32, 190, 72), red), 100);
}

TEST(TimesheetPdf, RefusedSheetsAndTargetsTouchNoFile) {
    struct Case {
        const char* what;
        std::function<void(Sheet&)> change;
        std::string message;
    };
    // Each change breaks one thing in a sheet that is otherwise valid. A sheet without rows gets
    // the same sentence as one without an inspector, and 97 quarters is one more than the 96 of a
    // whole day.
    const std::vector<Case> cases = {
        {"no inspector", [](Sheet& s) { s.inspector.clear(); }, "Set an inspector in Settings before generating a timesheet."},
        {"no rows", [](Sheet& s) { s.rows.clear(); }, "Set an inspector in Settings before generating a timesheet."},
        {"bad week ending", [](Sheet& s) { s.weekEnding = "2025-02-30"; }, "Invalid week ending date."},
        {"97 quarters", [](Sheet& s) { s.rows[14].quarters[3] = 97; }, "Invalid timesheet hours."},
        {"negative", [](Sheet& s) { s.rows[0].quarters[0] = -1; }, "Invalid timesheet hours."},
    };
    for (const auto& c : cases) {
        TempDir folder;
        // With 15 rows, rows[14] lies on the second page, so its bad value must be found before a
        // file is created for the first.
        Sheet sheet = sheetOf(15);
        c.change(sheet);
        EXPECT_EQ(refusal([&] { writePdf(folder / "t.pdf", defaultLogo(), sheet, {}); }), c.message) << c.what;
        EXPECT_TRUE(folderNames(folder.path()).empty()) << c.what;
    }

    TempDir folder;
    const fs::path logo = folder / "logo.png";
    // The logo is used as both source and target, so a copy stands in for the real asset.
    fs::copy_file(defaultLogo(), logo);
    EXPECT_EQ(refusal([&] { writePdf(logo, logo, sheetOf(1), {}); }), "Choose a different output filename.");
    EXPECT_EQ(readFile(logo), readFile(defaultLogo()));

    const fs::path program = folder / "program";
    fs::create_directories(program / "timesheet");
    norv::test::writeFile(program / "timesheet" / "TimeSheet.pdf", "%PDF form");
    const fs::path database = folder / "records.db";
    const fs::path settings = folder / "settings.xml";
    const std::string own = "Choose a filename other than application data or the source form.";
    // The database and settings files are not created here, so the check cannot depend on their
    // existing. The last path reaches the form through a "." folder and must be recognised as the
    // same file.
    for (const auto& target : {database, settings, program / "timesheet" / "TimeSheet.pdf",
                               program / "timesheet" / "." / "TimeSheet.pdf"})
        EXPECT_EQ(refusal([&] { checkPdfTarget(target, database, settings, program); }), own) << target;
    EXPECT_EQ(refusal([&] { checkPdfTarget(folder / "Timesheet.pdf", database, settings, program); }), "<none>");
}

// A page the encoder refuses fails the timesheet with its own sentence.
TEST(TimesheetPdf, PagesAreEncodedAsJpegOrRefusedInTheTimesheetsWords) {
    std::vector<std::uint8_t> bytes;
    // A null image has no pixels to encode and stands for the page that is refused.
    EXPECT_EQ(refusal([&] { encodePageJpeg(QImage(), bytes); }), "Cannot render the timesheet PDF.");
    QImage page(60, 80, QImage::Format_RGB888);
    page.fill(Qt::white);
    encodePageJpeg(page, bytes);
    ASSERT_GE(bytes.size(), 4u);
    // FF D8 is the marker that opens every JPEG stream; decoding the bytes again shows that the
    // size survived.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_EQ(QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "JPG").size(), page.size());
}

TEST(TimesheetPdf, AFailedWriteKeepsTheEarlierFileAndLeavesNoTemporary) {
    TempDir folder;
    const fs::path target = folder / "Timesheet.pdf";
    ASSERT_EQ(writePdf(target, defaultLogo(), sheetOf(1), {}), 1u);
    const std::string earlier = readFile(target);
    // The branding is switched on and written complete, then its logo is deleted, so the failure
    // appears only when the logo is needed.
    const fs::path missingLogo = norv::test::writeBranding(folder.path(), true, true);
    fs::remove(folder / "company-logo.png");

    struct Case {
        const char* what;
        Sheet sheet;
        fs::path branding;
        std::string message;
    };
    Sheet badText = sheetOf(20);
    // The byte C3 opens a two-byte UTF-8 character whose second byte is absent. Row 17 is the
    // fifth row of page two, as page one takes rows 0 to 12.
    badText.rows[17].name = "Ann \xC3";  // fails while the second page is drawn
    const std::vector<Case> cases = {
        {"text that is not UTF-8", badText, {}, "Invalid timesheet text."},
        {"branding logo missing", sheetOf(1), missingLogo, "Company logo is unavailable."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal([&] { writePdf(target, defaultLogo(), c.sheet, c.branding); }), c.message) << c.what;
        EXPECT_EQ(readFile(target), earlier) << c.what;
        // The folder also holds the branding files, so names are searched for ".tmp" instead of
        // comparing the whole listing.
        for (const auto& name : folderNames(folder.path())) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
    EXPECT_EQ(refusal([&] { writePdf(folder / "no-such-folder" / "t.pdf", defaultLogo(), sheetOf(1), {}); }),
              "Cannot create the timesheet PDF.");
}

}  // namespace
