/*
 * Checks the invoice PDF writer from the outside: runs are written to a temporary folder,
 * inspected with qpdf, pdfinfo and pdfimages, then drawn by pdftoppm so that ink can be counted in
 * boxes given in page points. Other tests call fitText on an in-memory image, or compare refusal
 * messages and the files left behind. The last test redraws the shipped background with the
 * project's tool and compares the pixels. The command-line tools must be installed, and the boxes
 * follow the positions in the fixture design and the classic form.
 */
#include "Invoice/InvoicePdf.h"

#include "InvoiceFixture.h"
#include "Platform/FontFamilies.h"
#include "TestSupport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <fmt/format.h>
#include <gtest/gtest.h>


namespace {

using namespace pole::invoice;
using norv::test::refusalOf;
using norv::test::shellQuote;

// Compared as a whole, so a change of wording in the writer must be repeated here. The same
// message is expected from writeInvoicePdf and from fitText called directly.
const std::string noFit = "Invoice text does not fit the template. Shorten the invoice number or customer contact field.";

std::string checked(const std::string& command) {
    // Error output is joined to normal output so that a failed expectation shows what the tool
    // complained about. The expectation does not stop the test, and the caller still receives the
    // output.
    const auto result = norv::test::runCommand(command + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << command << "\n" << result.output;
    return result.output;
}

// Page `page` (from 1) drawn by poppler at one pixel a point.
QImage renderedPage(const std::filesystem::path& pdf, int page) {
    // The name depends only on the folder and page number, so page 1 of a second PDF in the same
    // folder overwrites the first picture. That does no harm here because QImage has loaded the
    // earlier one by then.
    const std::filesystem::path prefix = pdf.parent_path() / ("page-" + std::to_string(page));
    // At 72 dots an inch one pixel is one point, so boxes need no scaling. With -singlefile no
    // page number is added to the output name, which is why the prefix plus ".png" finds it.
    checked(fmt::format("pdftoppm -r 72 -png -singlefile -f {0} -l {0} {1} {2}", page, shellQuote(pdf.string()),
                        shellQuote(prefix.string())));
    return QImage(QString::fromStdString(prefix.string() + ".png"));
}

// Pixels clearly darker than the paper inside a box of page points.
int inkIn(const QImage& page, const QRectF& box) {
    int ink = 0;
    // Right and bottom edges are left out: a box at 474 with width 89 covers columns 474 to 562.
    // The box must lie within the page, since pixel() needs valid coordinates.
    for (int y = static_cast<int>(box.top()); y < static_cast<int>(box.bottom()); ++y)
        for (int x = static_cast<int>(box.left()); x < static_cast<int>(box.right()); ++x)
            if (qGray(page.pixel(x, y)) < 140) ++ink;
    return ink;
}

// A run of the fixture with `count` more fixed items on a bands design of
// the default twelve-row capacity.
Calculation runWithLines(std::size_t count, bool withBackground) {
    rules::Design design = norv::test::fixtureDesign(true);
    // Clearing only the hash keeps the "bands" mode, so the row capacity stays the same with and
    // without a picture.
    if (!withBackground) design.layout.background.clear();
    for (std::size_t i = 0; i < count; ++i) {
        rules::Charge fee;
        fee.id = "fee-" + std::to_string(i);
        // The ids count from 0 and the descriptions from 1, and each fee is one cent more than the
        // last, so no two added lines are alike.
        fee.description = "Permit fee " + std::to_string(i + 1);
        fee.kind = "fixed";
        fee.cents = 1000 + static_cast<std::int64_t>(i);
        design.items.push_back(fee);
    }
    return calculateInvoice(design, norv::test::fixtureRecords(), norv::test::fixtureCustomer(), 19786, "INV-1001");
}

// Every page is one full-size JPEG and the file passes qpdf; the object
// numbers follow the page scheme, every xref row points at its object, and
// sizes are written as the page's points.
TEST(InvoicePdf, TwoPagesOfThirteenLinesOnTheBackground) {
    norv::test::TempDir dir;
    const auto target = dir / "invoice.pdf";
    // Three fixture items and ten fees make 13 lines, one more than the twelve rows of a page,
    // which forces a second page.
    const Calculation run = runWithLines(10, true);  // 13 printed lines
    writeInvoicePdf(target, run, norv::test::shippedBackground(), {});

    // The exit code is checked inside the helper; the sentence is searched for as well, so the
    // check must have reached its final verdict.
    EXPECT_NE(checked("qpdf --check " + shellQuote(target.string())).find("No syntax or stream encoding errors found"),
              std::string::npos);
    const std::string info = checked("pdfinfo " + shellQuote(target.string()));
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       612 x 792 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("PDF version:     1.4"), std::string::npos) << info;
    const std::string images = checked("pdfimages -list " + shellQuote(target.string()));
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 4) << images;  // two heading lines, two images
    // The picture has three pixels to a point in both directions: 612 * 3 = 1836 and 792 * 3 =
    // 2376.
    EXPECT_NE(images.find("1836  2376  rgb     3   8  jpeg"), std::string::npos) << images;

    const std::string bytes = norv::test::readFile(target);
    EXPECT_TRUE(bytes.starts_with("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    // Objects 1 and 2 are the catalog and the page list, and each page then takes three: page,
    // image, contents. Page 1 has 3, 4 and 5, page 2 has 6, 7 and 8, and /Size is 9 because object
    // 0 counts too.
    EXPECT_NE(bytes.find("2 0 obj\n<< /Type /Pages /Count 2 /Kids [3 0 R 6 0 R ] >>"), std::string::npos);
    EXPECT_NE(bytes.find("6 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << "
                         "/Image 7 0 R >> >> /Contents 8 0 R >>"),
              std::string::npos);
    // An image fills a unit square in PDF, so this matrix stretches it over the full 612 by 792
    // page.
    EXPECT_NE(bytes.find("stream\nq 612.000000 0 0 792.000000 0 0 cm /Image Do Q\nendstream"), std::string::npos);
    EXPECT_NE(bytes.find("trailer\n<< /Size 9 /Root 1 0 R >>"), std::string::npos);
    const std::size_t xref = bytes.rfind("xref\n0 9\n0000000000 65535 f \n");
    ASSERT_NE(xref, std::string::npos);
    for (int object = 1; object < 9; ++object) {
        // The 29 skips "xref\n" (5), "0 9\n" (4) and the 20-byte entry of object 0. Entries are 20
        // bytes long, so object 2 is read at 49 past the start. The first ten digits are the
        // offset, and stoull reads them as decimal despite the leading zeros.
        const std::size_t offset = std::stoull(bytes.substr(xref + 29 + 20 * (object - 1), 10));
        // The compared length is the digits of the number plus the six characters of " 0 obj".
        EXPECT_EQ(bytes.compare(offset, std::to_string(object).size() + 6, std::to_string(object) + " 0 obj"), 0)
            << object;
    }

    // Twelve rows on page 1 and one on page 2; the total only on the last page.
    const QImage first = renderedPage(target, 1);
    const QImage second = renderedPage(target, 2);
    // This lies a little inside the total's column, 472 to 565, so the ink counted should be the
    // text of the amount.
    const QRectF total(474, 647, 89, 20);
    EXPECT_EQ(inkIn(first, total), 0);
    EXPECT_GT(inkIn(second, total), 20);
    // Rows are 28 points apart from 299 down. Row 11 is searched from 609 to 624, and twelve rows
    // end at 635, above the total at 647.
    const auto rowText = [](int row) { return QRectF(112, 299 + 28 * row + 2, 200, 15); };
    EXPECT_GT(inkIn(first, rowText(11)), 20);
    EXPECT_GT(inkIn(second, rowText(0)), 20);
    EXPECT_EQ(inkIn(second, rowText(1)), 0);
}

// The classic form, the company block and footer, and the draft mark of an
// unpublished design; the mark and the block go away when not asked for.
TEST(InvoicePdf, ClassicFormBrandingAndDraftMark) {
    norv::test::TempDir dir;
    const auto branding = norv::test::writeBranding(dir.path(), true);
    Calculation run = norv::test::fixtureRun();
    // Changed on the finished calculation, since the writer takes the draft state from the design
    // carried by the run.
    run.design.published = false;
    writeInvoicePdf(dir / "draft.pdf", run, std::nullopt, branding);
    checked("qpdf --check " + shellQuote((dir / "draft.pdf").string()));
    const QImage draft = renderedPage(dir / "draft.pdf", 1);

    run.design.published = true;
    // Rewrites the same file with the switch off, so the unchanged path in branding now yields no
    // company block. The draft has to be written before this.
    norv::test::writeBranding(dir.path(), false);
    writeInvoicePdf(dir / "final.pdf", run, std::nullopt, branding);
    const QImage plain = renderedPage(dir / "final.pdf", 1);

    // These three boxes must hold no form lines of their own, because the plain page is expected
    // to show no ink at all in them.
    const QRectF draftMark(40, 764, 70, 16);
    const QRectF footer(40, 735, 300, 16);
    const QRectF address(40, 125, 200, 67);
    EXPECT_GT(inkIn(draft, draftMark), 20);
    EXPECT_GT(inkIn(draft, footer), 20);
    EXPECT_GT(inkIn(draft, address), 50);
    EXPECT_EQ(inkIn(plain, draftMark), 0);
    EXPECT_EQ(inkIn(plain, footer), 0);
    EXPECT_EQ(inkIn(plain, address), 0);
    // Both carry the classic heading, the page number and the total.
    for (const QImage* page : {&draft, &plain}) {
        EXPECT_GT(inkIn(*page, {40, 35, 120, 40}), 100);
        EXPECT_GT(inkIn(*page, {500, 764, 72, 16}), 10);
        EXPECT_GT(inkIn(*page, {474, 647, 89, 20}), 20);
    }
}

TEST(InvoicePdf, AllLinesZeroStillGiveOnePage) {
    norv::test::TempDir dir;
    Calculation run = norv::test::fixtureRun();
    // Both settings are applied to each line, the fixed fee and the tax included, so that
    // printedLines has nothing left to return.
    for (Line& line : run.lines) {
        line.quantity = 0;
        line.item.showZero = false;
    }
    EXPECT_TRUE(printedLines(run).empty());
    writeInvoicePdf(dir / "zero.pdf", run, std::nullopt, {});
    EXPECT_NE(checked("pdfinfo " + shellQuote((dir / "zero.pdf").string())).find("Pages:           1\n"),
              std::string::npos);
    EXPECT_GT(inkIn(renderedPage(dir / "zero.pdf", 1), {300, 645, 110, 26}), 20);  // "TOTAL"
}

// Refusals leave the target as it was and nothing beside it.
TEST(InvoicePdf, RefusalsLeaveTheTargetAlone) {
    norv::test::TempDir dir;
    const auto target = dir / "invoice.pdf";
    norv::test::writeFile(target, "old");
    const BackgroundAsset shipped = norv::test::shippedBackground();
    BackgroundAsset other = shipped;
    other.png.push_back(0);
    // The hash is recomputed after adding a byte, so the asset agrees with itself and differs only
    // from the hash in the design. That leads to the mismatch message.
    other.hash = assetHash(other.png);
    const auto brokenBranding = dir / "broken" / "CompanyBranding.xml";
    std::filesystem::create_directory(dir / "broken");
    norv::test::writeFile(brokenBranding, "<CompanyBranding version=\"2\"/>");

    struct Case {
        const char* what;
        std::function<void()> write;
        std::string message;
    };
    // The lambdas hold references to the locals above and run in the loop below, so those locals
    // must stay in scope.
    const std::vector<Case> cases = {
        {"background missing", [&] { writeInvoicePdf(target, norv::test::fixtureRun(true), std::nullopt, {}); },
         "Invoice background is missing."},
        {"background without design background",
         [&] { writeInvoicePdf(target, norv::test::fixtureRun(false), shipped, {}); },
         "Invoice background is missing."},
        {"another background", [&] { writeInvoicePdf(target, norv::test::fixtureRun(true), other, {}); },
         "Invoice background mismatch."},
        {"customer too long",
         [&] {
             Calculation run = norv::test::fixtureRun();
             run.customer.name = std::string(400, 'W');
             writeInvoicePdf(target, run, std::nullopt, {});
         },
         noFit},
        {"invalid text",
         [&] {
             Calculation run = norv::test::fixtureRun();
             // The byte C3 opens a two-byte UTF-8 character that never gets its second byte, so
             // the number is not valid text.
             run.number = "INV\xC3";
             writeInvoicePdf(target, run, std::nullopt, {});
         },
         "Invalid invoice text."},
        {"branding unreadable",
         [&] { writeInvoicePdf(target, norv::test::fixtureRun(), std::nullopt, brokenBranding); },
         "Unsupported CompanyBranding.xml."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalOf<std::runtime_error>(c.write), c.message) << c.what;
        // The old content must survive each refusal, which also lets the next case start from the
        // same state.
        EXPECT_EQ(norv::test::readFile(target), "old") << c.what;
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 2u);  // the target and the folder "broken"

    // A target that cannot be replaced (a folder) fails at the move.
    std::filesystem::create_directories(dir / "taken.pdf" / "inside");
    // The folder "inside" keeps the target from being empty. Here the PDF can be made, and only
    // putting it in place fails; below, the parent folder does not exist, so the failure comes
    // earlier with another message.
    EXPECT_EQ(refusalOf<std::runtime_error>(
                  [&] { writeInvoicePdf(dir / "taken.pdf", norv::test::fixtureRun(), std::nullopt, {}); }),
              "Cannot save output. Close any viewer using the file and check folder permissions.");
    EXPECT_EQ(refusalOf<std::runtime_error>(
                  [&] { writeInvoicePdf(dir / "gone" / "x.pdf", norv::test::fixtureRun(), std::nullopt, {}); }),
              "Cannot create invoice PDF.");
    entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    // The earlier two entries plus "taken.pdf"; a leftover working file from either failed write
    // would raise the count.
    EXPECT_EQ(entries, 3u);
}

// The width a text takes at a size, as the writer's font measures it.
double widthAt(const QString& text, double size) {
    QFont font(QString::fromLatin1(pole::platform::arialFamily));
    font.setStyleHint(QFont::SansSerif);
    // Measuring at 16 times the size and dividing afterwards keeps half points exact in Qt's
    // whole-number pixel sizes: 9.5 becomes 152 and 10 becomes 160.
    font.setPixelSize(static_cast<int>(std::lround(size * 16)));
    return QFontMetricsF(font).horizontalAdvance(text) / 16;
}

TEST(InvoicePdf, TextShrinksInHalfPointsToFit) {
    QImage page(600, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    const QString text = QStringLiteral("Wrenholt & Sons Electric");
    // Halfway between the two widths, the text is too wide at 10 and fits at 9.5, so exactly one
    // step of shrinking is expected.
    const double between = (widthAt(text, 10) + widthAt(text, 9.5)) / 2;
    EXPECT_EQ(fitText(painter, text.toStdString(), {0, 0, between, 20}, 10, Qt::AlignLeft, false, false, false), 9.5);
    EXPECT_EQ(fitText(painter, text.toStdString(), {0, 0, 400, 20}, 10, Qt::AlignLeft, false, false, false), 10);
    // Wrapping uses the height before shrinking.
    const double narrow = widthAt(text, 10) * 0.7;
    EXPECT_EQ(fitText(painter, text.toStdString(), {0, 0, narrow, 40}, 10, Qt::AlignLeft, false, true, false), 10);
    // Empty text returns 0 rather than a font size, even for a box too small for any letter.
    EXPECT_EQ(fitText(painter, "", {0, 0, 1, 1}, 10, Qt::AlignLeft, false, false, false), 0);
    // The box is one point narrower than the text at size 6. The text would fit at 5.5, so the
    // refusal shows that shrinking stops at 6.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] {
                  fitText(painter, text.toStdString(), {0, 0, widthAt(text, 6) - 1, 20}, 10, Qt::AlignLeft, false,
                          false, false);
              }),
              noFit);
}

// A word wider than its box is broken across lines, inside the box, rather
// than failing the text at every size; without wrapping it still fails.
TEST(InvoicePdf, AWordWiderThanItsWrappingBoxIsBrokenAcrossLines) {
    QImage page(600, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.scale(2, 2);  // as the page bitmap is scaled, so ink shows in whole pixels
    const QString word = QStringLiteral("Wrenholtelectriccooperativeassociation");
    // A third of the word's width with room for several lines, so the word can keep size 10 only
    // by being broken.
    const QRectF box(10, 10, widthAt(word, 10) / 3, 60);
    EXPECT_EQ(fitText(painter, word.toStdString(), box, 10, Qt::AlignLeft, false, true, true), 10);
    EXPECT_EQ(refusalOf<std::runtime_error>(
                  [&] { fitText(painter, word.toStdString(), box, 10, Qt::AlignLeft, false, false, false); }),
              noFit);
    // Painting is ended before the pixels are read.
    painter.end();
    // Ink lies only inside the box, on more than one line.
    const QRect inside = QRectF(box.x() * 2, box.y() * 2, box.width() * 2, box.height() * 2).toAlignedRect();
    int inkedRows = 0;
    for (int y = 0; y < page.height(); ++y) {
        bool inked = false;
        for (int x = 0; x < page.width(); ++x) {
            // The limit is paler than the one in inkIn, so the soft edges of letters are also held
            // to the box.
            if (qGray(page.pixel(x, y)) > 200) continue;
            EXPECT_TRUE(inside.contains(x, y)) << x << "," << y;
            inked = true;
        }
        inkedRows += inked ? 1 : 0;
    }
    QFont font(QString::fromLatin1(pole::platform::arialFamily));
    font.setPixelSize(160);
    const double lineHeight = QFontMetricsF(font).height() / 16;
    // Rows are counted in doubled pixels, so a single line could ink at most twice its height;
    // more rows than that need a second line.
    EXPECT_GT(inkedRows, 2 * lineHeight) << "more than one line of text";

    // An invoice whose customer is one such word is written.
    norv::test::TempDir dir;
    Calculation run = norv::test::fixtureRun();
    run.customer.name = std::string(60, 'W');
    EXPECT_NO_THROW(writeInvoicePdf(dir / "long.pdf", run, std::nullopt, {}));
    EXPECT_TRUE(std::filesystem::exists(dir / "long.pdf"));
}

TEST(InvoicePdf, Texts) {
    EXPECT_EQ(longDateText(0), "Thursday, January 1, 1970");
    EXPECT_EQ(longDateText(19786), "Monday, March 4, 2024");
    // The missing second line leaves no blank line, while the comma and both spaces of the last
    // line stay even when city, state and code are empty. The customer's name is not part of the
    // address.
    EXPECT_EQ(addressText({"N", "1 Rd", std::nullopt, "", "", ""}), "1 Rd\n,  ");
    EXPECT_EQ(addressText({"N", "1 Rd", "Unit 2", "Alder", "MN", "55001"}), "1 Rd\nUnit 2\nAlder, MN 55001");
    // Pages are rounded up, with one as the least: 0 and 12 lines give one page, 13 give two.
    EXPECT_EQ(invoicePageCount(0, 12), 1u);
    EXPECT_EQ(invoicePageCount(12, 12), 1u);
    EXPECT_EQ(invoicePageCount(13, 12), 2u);
}

}  // namespace

namespace {

// The shipped background is the one the project's tool draws, and meets the
// background rule.
TEST(InvoiceBackground, ShippedImageIsTheToolsDrawing) {
    const BackgroundAsset shipped = norv::test::shippedBackground();
    EXPECT_NO_THROW(checkBackground(shipped));
    norv::test::TempDir dir;
    const auto made = norv::test::runCommand(std::string(NORV_MAKE_INVOICE_BACKGROUND) + " " +
                                             norv::test::shellQuote(dir.path().string()) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const QImage drawn(QString::fromStdString((dir / "invoice-background.png").string()));
    const QImage expected(QString::fromStdString(
        (norv::test::sourceDir() / "assets" / "invoices" / "invoice-background.png").string()));
    // Stops the test when the tool's picture could not be loaded; two unreadable images would
    // otherwise compare as equal.
    ASSERT_EQ(drawn.size(), QSize(1836, 2376));
    // Compares decoded pixels, so a different PNG compression of the same drawing does not matter.
    EXPECT_TRUE(drawn == expected);
}

}  // namespace
