/*
 * Checks how JPEG pages become a PDF at two levels: the bytes sent to a stream, and the file that
 * ends up in a folder. On a stream the header comes first and fixes the page count and sizes, the
 * pages follow, and the trailer is accepted only once the count is met. PdfFile takes the same
 * count and sizes, writes to a temporary beside the target and replaces the target on commit. Its
 * fixture gives each test a fresh folder, so a listing of the names shows leftovers.
 */
#include "PdfCheck.h"
#include "Reports/JpegPdf.h"
#include "Reports/PdfFile.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace pole::reports;
using norv::test::checked;
using norv::test::quoted;
using norv::test::readXref;
using norv::test::refusalOf;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Page points go in first, then image pixels: 1008 x 612 points is 14 x 8.5 inches, which 4200 x
// 2550 pixels fill at 300 per inch. The sizes are announced whatever the JPEG holds, so arbitrary
// bytes can serve as an image.
std::string pdfOfPages(const std::vector<std::vector<std::uint8_t>>& jpegs) {
    std::ostringstream out;
    PdfWriter writer = writePdfHeader(out, jpegs.size(), 1008, 612, 4200, 2550);
    for (const auto& jpeg : jpegs) writePdfPage(writer, jpeg.data(), jpeg.size());
    writePdfTrailer(writer);
    return out.str();
}

// Red climbs by 7 a column and green by 3 a row, each wrapping at 256, so red drops sharply about
// every 37 columns and green about every 85 rows. Swapped axes or channels would show up as wrong
// colours.
QImage stripes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 3) % 256, 90));
    }
    return image;
}

TEST(JpegPdf, OnePageFileHasTheExactLayout) {
    // The image data holds a line that reads endstream, so a reader has to go by /Length, 20 here,
    // and the writer has to copy the bytes unchanged.
    const std::string jpeg = "JPEG\nendstream\nbytes";
    const std::string pdf = pdfOfPages({bytesOf(jpeg)});

    // The matrix stretches the image's unit square over the full 1008 x 612 page. These 34 bytes,
    // newline included, are what object 5 gives as its /Length.
    const std::string content = "q 1008 0 0 612 0 0 cm /Image Do Q\n";
    const std::string body =
        std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") +
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Count 1 /Kids [3 0 R ] >>\nendobj\n"
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1008 612] /Resources << /XObject << /Image 4 0 R >> >> "
        "/Contents 5 0 R >>\nendobj\n"
        "4 0 obj\n<< /Type /XObject /Subtype /Image /Width 4200 /Height 2550 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
        std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg +
        "\nendstream\nendobj\n"
        "5 0 obj\n<< /Length " +
        std::to_string(content.size()) + " >>\nstream\n" + content + "endstream\nendobj\n";
    ASSERT_EQ(pdf.substr(0, body.size()), body);
    EXPECT_EQ(pdf.substr(body.size(), 13), "xref\n0 6\n0000");

    const auto reading = readXref(pdf);
    EXPECT_EQ(reading.size, 6u);
    EXPECT_TRUE(reading.offsetsPointAtObjects);
    EXPECT_TRUE(reading.trailerMatches);
    // Object 1 follows the 9-byte version line and the 6-byte binary comment, so it starts at
    // offset 15, which its row writes with ten digits.
    EXPECT_EQ(reading.offsets.front(), 15u);
    EXPECT_NE(pdf.find("\n0000000015 00000 n \n"), std::string::npos);
}

TEST(JpegPdf, ThreePagesOfRealJpegsPassTheCheckers) {
    const auto jpeg = encodePageJpeg(stripes(420, 255));
    const std::string pdf = pdfOfPages({jpeg, jpeg, jpeg});
    const auto reading = readXref(pdf);
    // Two shared objects, three for each page and the free entry 0 give 2 + 3 * 3 + 1 = 12. Page
    // objects therefore start at 3 and step by 3, as the /Kids list shows.
    EXPECT_EQ(reading.size, 12u);
    EXPECT_TRUE(reading.offsetsPointAtObjects);
    EXPECT_NE(pdf.find("/Kids [3 0 R 6 0 R 9 0 R ]"), std::string::npos);

    // The image dictionary names 4200 x 2550 while this JPEG is smaller, so
    // the checkers get a file with images of their own size.
    std::ostringstream out;
    PdfWriter writer = writePdfHeader(out, 3, 1008, 612, 420, 255);
    for (int page = 0; page < 3; ++page) writePdfPage(writer, jpeg.data(), jpeg.size());
    writePdfTrailer(writer);
    norv::test::TempDir dir;
    const fs::path file = dir / "three.pdf";
    // The unnamed stream closes at the end of this statement, so the data is written out before
    // the checkers open the file.
    std::ofstream(file, std::ios::binary) << out.str();
    checked("qpdf --check " + quoted(file));
    const std::string info = checked("pdfinfo " + quoted(file));
    EXPECT_EQ(norv::test::infoValue(info, "Pages"), "3");
    EXPECT_EQ(norv::test::infoValue(info, "Page size"), "1008 x 612 pts");
    EXPECT_EQ(norv::test::infoValue(info, "PDF version"), "1.4");
    const std::string images = checked("pdfimages -list " + quoted(file));
    // pdfimages prints two heading lines and then one line for each image, so three pages make
    // five newlines.
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 5) << images;
    EXPECT_NE(images.find("420   255  rgb     3   8  jpeg"), std::string::npos) << images;
}

TEST(JpegPdf, RefusesPagesBeyondTheAnnouncedCountAndEmptyImages) {
    std::ostringstream out;
    PdfWriter writer = writePdfHeader(out, 1, 612, 792, 1836, 2376);
    const auto jpeg = bytesOf("x");
    // An empty image is refused without using up the one announced page: the trailer still finds a
    // page missing, and the real page after it is accepted. The refused trailer leaves the writer
    // usable too.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { writePdfPage(writer, jpeg.data(), 0); }), "Invalid PDF page.");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { writePdfTrailer(writer); }), "PDF page count does not match.");
    writePdfPage(writer, jpeg.data(), jpeg.size());
    const auto written = out.str().size();
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { writePdfPage(writer, jpeg.data(), jpeg.size()); }),
              "Invalid PDF page.");
    EXPECT_EQ(out.str().size(), written) << "a refused page writes nothing";
    EXPECT_NE(out.str().find("/MediaBox [0 0 612 792]"), std::string::npos);
}

TEST(JpegPdf, EncodesAColourJpegThatDecodesToTheSameImage) {
    const QImage image = stripes(300, 200);
    const auto jpeg = encodePageJpeg(image);
    ASSERT_GT(jpeg.size(), 3u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    const QImage decoded = QImage::fromData(jpeg.data(), static_cast<int>(jpeg.size()), "JPEG");
    ASSERT_EQ(decoded.size(), image.size());
    EXPECT_FALSE(decoded.isGrayscale());
    // This pixel starts as red 1050 % 256 = 26, green 300 % 256 = 44 and blue 90. JPEG is lossy,
    // hence a margin of 12 instead of equality.
    const QColor before = image.pixelColor(150, 100), after = decoded.pixelColor(150, 100);
    EXPECT_NEAR(after.red(), before.red(), 12);
    EXPECT_NEAR(after.green(), before.green(), 12);
    EXPECT_NEAR(after.blue(), before.blue(), 12);
}

TEST(JpegPdf, EveryBitmapFormatGivesTheJpegOfItsColours) {
    const QImage image = stripes(300, 200);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Grayscale8,
                                        QImage::Format_Indexed8}) {
        const QImage converted = image.convertToFormat(format);
        // Both sides start from the converted image, so colours lost to gray or to a palette are
        // lost in both, and the JPEG bytes can be compared exactly.
        EXPECT_EQ(encodePageJpeg(converted), encodePageJpeg(converted.convertToFormat(QImage::Format_RGB888)))
            << "format " << format;
    }
}

class PdfFileTest : public ::testing::Test {
protected:
    // Must stay above target, whose initialiser uses it: members are built in the order of
    // declaration.
    norv::test::TempDir dir;
    fs::path target = dir / "report.pdf";
    PdfFile::Sizes sizes{1008, 612, 4200, 2550};

    std::vector<std::string> names() const { return norv::test::folderNames(dir.path()); }
};

TEST_F(PdfFileTest, WritesBesideTheTargetAndMovesOverIt) {
    std::ofstream(target) << "earlier report";
    {
        PdfFile file(target, 1, sizes);
        const std::vector<std::string> writing = names();  // the target and the temporary beside it
        ASSERT_EQ(writing.size(), 2u);
        EXPECT_EQ(writing[0], "report.pdf");
        const std::string name = writing[1];
        EXPECT_TRUE(name.starts_with("report.pdf.{") && name.ends_with("}.tmp")) << name;
        // Two braces and the 36 characters of a UUID make 38, and .tmp makes 4, so the name has 11
        // + 38 + 4 = 53 characters.
        EXPECT_EQ(name.size(), std::string("report.pdf.").size() + 38 + 4);
        file.addPage(bytesOf("jpeg"));
        file.commit();
    }
    EXPECT_EQ(names(), std::vector<std::string>{"report.pdf"});
    EXPECT_TRUE(readXref(norv::test::readFile(target)).offsetsPointAtObjects);
}

TEST_F(PdfFileTest, AnUnfinishedFileLeavesNothingAndTheTargetUntouched) {
    std::ofstream(target) << "earlier report";
    {
        PdfFile file(target, 2, sizes);
        file.addPage(bytesOf("jpeg"));
        // Only one of the two announced pages is there, so commit refuses and the target keeps its
        // text. The names are read after the block, once the destructor has run.
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { file.commit(); }), "PDF page count does not match.");
    }
    EXPECT_EQ(names(), std::vector<std::string>{"report.pdf"});
    EXPECT_EQ(norv::test::readFile(target), "earlier report");
}

TEST_F(PdfFileTest, ReportsAMoveThatFailsAndLeavesNoTemporaryFile) {
    fs::create_directories(target / "inside");  // a folder in use stands where the report goes
    {
        PdfFile file(target, 1, sizes);
        file.addPage(bytesOf("jpeg"));
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { file.commit(); }),
                  "Cannot save PDF; check file permissions or close the PDF viewer.");
    }
    EXPECT_EQ(names(), std::vector<std::string>{"report.pdf"});
    EXPECT_TRUE(fs::is_directory(target / "inside"));
}

// A report killed while it writes leaves its temporary; the next report to
// the same target removes it, and nothing of another name.
TEST_F(PdfFileTest, TheNextReportRemovesWhatAKilledOneLeft) {
    const std::string page(64 * 1024, 'j');
    // One page is 65536 bytes, four times the 16384 given here, so the writer ends before it can
    // reach commit.
    ASSERT_TRUE(norv::test::killedWhileWriting(16 * 1024, [&] {
        PdfFile file(target, 2, sizes);
        file.addPage(bytesOf(page));
        file.addPage(bytesOf(page));
        file.commit();
    }));
    ASSERT_EQ(names().size(), 1u);
    EXPECT_TRUE(names()[0].starts_with("report.pdf.{")) << names()[0];
    // Each name misses the pattern in one way: another target, no braces, or another ending. All
    // three must survive, so the cleanup has to match the whole name.
    const std::string others[] = {"other.pdf.{00000000-0000-4000-8000-000000000001}.tmp", "report.pdf.tmp",
                                  "report.pdf.{00000000-0000-4000-8000-000000000001}.bak"};
    for (const auto& name : others) norv::test::writeFile(dir / name, "kept");
    {
        PdfFile file(target, 1, sizes);
        file.addPage(bytesOf("jpeg"));
        file.commit();
    }
    std::vector<std::string> expected(std::begin(others), std::end(others));
    expected.push_back("report.pdf");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
}

// A report to the same target still running in another process (stopped in
// its write) keeps its temporary, and so does another user's; the new
// report still takes the target.
TEST_F(PdfFileTest, ALiveReportsOrAnotherUsersTemporaryStays) {
    const std::string page(64 * 1024, 'j');
    norv::test::StoppedWriter live(16 * 1024, [&] {
        PdfFile file(target, 2, sizes);
        file.addPage(bytesOf(page));
        file.addPage(bytesOf(page));
        file.commit();
    });
    ASSERT_TRUE(live.stopped());
    // The temporary's name has a generated part, so it is read from the folder while the other
    // report is stopped, before the new one starts.
    std::vector<std::string> expected = names();
    ASSERT_EQ(expected.size(), 1u);
    // Giving a file to another user needs root, so under an ordinary account only the live
    // report's temporary is tested.
    if (::geteuid() == 0) {
        const std::string theirs = "report.pdf.{00000000-0000-4000-8000-000000000002}.tmp";
        norv::test::writeFile(dir / theirs, "another user's");
        ASSERT_EQ(::chown((dir / theirs).c_str(), 4321, 4321), 0);
        expected.push_back(theirs);
    }
    {
        PdfFile file(target, 1, sizes);
        file.addPage(bytesOf("jpeg"));
        file.commit();
    }
    expected.push_back("report.pdf");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
}

TEST_F(PdfFileTest, AMissingFolderIsReported) {
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { PdfFile(dir / "gone" / "report.pdf", 1, sizes); }),
              "Cannot create PDF in the selected folder.");
}

}  // namespace
