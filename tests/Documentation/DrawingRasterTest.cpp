#include "Documentation/DrawingRaster.h"
#include "Documentation/StrokeCoverage.h"
#include "Platform/FolderSweep.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using norv::test::TempDir;
using pole::decay::Layer;
using pole::decay::Polygon;
using pole::rasterizeDrawing;
using pole::Stroke;

QString qPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

QImage readBack(const std::filesystem::path& file) {
    QImageReader reader(qPath(file));
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

bool dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 64; }
bool white(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); }

// A circle of `radius` (in pole radii) around the centre, `count` points.
Polygon circle(double radius, int count, bool reversed) {
    Polygon points;
    for (int i = 0; i < count; ++i) {
        const double angle = (reversed ? -6.283185307179586 : 6.283185307179586) * i / count;
        points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    return points;
}

TEST(DrawingRaster, PixelsShowTheDrawing) {
    TempDir folder;
    // Ring of radii 0.2 and 0.4 as one polygon: even-odd leaves its middle white.
    Polygon ring = circle(0.4, 180, false);
    const Polygon inner = circle(0.2, 180, true);
    ring.insert(ring.end(), inner.begin(), inner.end());
    const Layer layer = {
        ring,
        {{-1.3, 1.3}, {0, 1.3}, {-1.3, 0}},   // reaches beyond the disc at the lower left
        {{0, 0.5}, {0.5, 0.5}},               // two points: nothing
    };
    const std::vector<Stroke> strokes = {
        {{{300, 250}, {700, 250}}, 35},
        {{{800, 250}}, 35},               // one point: a dot 35 across
        {{{400, 20}, {624, 20}}, 35},     // along the top: cut at the disc
    };
    rasterizeDrawing(folder / "drawing.bmp", strokes, layer, {});

    const auto kind = norv::test::runCommand("file -b " + norv::test::shellQuote((folder / "drawing.bmp").string()));
    EXPECT_NE(kind.output.find("PC bitmap"), std::string::npos) << kind.output;
    EXPECT_NE(kind.output.find("1024 x 1024"), std::string::npos) << kind.output;
    const QImage image = readBack(folder / "drawing.bmp");
    ASSERT_EQ(image.size(), QSize(1024, 1024));

    for (const QPoint corner : {QPoint(0, 0), QPoint(1023, 0), QPoint(0, 1023), QPoint(1023, 1023)})
        EXPECT_TRUE(white(image, corner.x(), corner.y())) << corner.x() << ',' << corner.y();
    for (const QPoint onRing : {QPoint(512, 12), QPoint(12, 512), QPoint(1011, 512), QPoint(512, 1011)})
        EXPECT_TRUE(dark(image, onRing.x(), onRing.y())) << onRing.x() << ',' << onRing.y();
    EXPECT_TRUE(white(image, 512, 6));  // the top stroke stops at the disc; only the ring crosses it
    EXPECT_TRUE(dark(image, 512, 25));

    for (int x = 300; x <= 700; x += 10) EXPECT_TRUE(dark(image, x, 250)) << x;
    EXPECT_TRUE(white(image, 500, 275));
    EXPECT_TRUE(white(image, 500, 225));
    EXPECT_TRUE(dark(image, 800, 250));
    EXPECT_TRUE(dark(image, 814, 250));
    EXPECT_TRUE(white(image, 820, 250));

    EXPECT_TRUE(white(image, 512, 512));  // the hole of the even-odd ring
    EXPECT_TRUE(white(image, 562, 512));
    EXPECT_TRUE(dark(image, 512, 662));
    EXPECT_TRUE(dark(image, 512, 362));
    EXPECT_TRUE(white(image, 762, 512));
    EXPECT_TRUE(dark(image, 250, 920));    // the triangle inside the disc
    EXPECT_TRUE(white(image, 100, 1000));  // and cut off outside it
    EXPECT_TRUE(white(image, 640, 762));   // the two-point polygon
}

TEST(DrawingRaster, BackgroundIsStretchedUnderTheStrokes) {
    TempDir folder;
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x) picture.setPixel(x, y, qRgb(0, 0, 255));
    // A PNG under a bitmap's name is read by its content.
    ASSERT_TRUE(picture.save(qPath(folder / "previous.bmp"), "PNG"));

    rasterizeDrawing(folder / "drawing.bmp", {{{{300, 700}, {400, 700}}, 35}}, {}, folder / "previous.bmp");
    const QImage image = readBack(folder / "drawing.bmp");
    ASSERT_EQ(image.size(), QSize(1024, 1024));
    EXPECT_EQ(image.pixelColor(300, 300), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(724, 300), QColor(Qt::blue));
    EXPECT_TRUE(dark(image, 350, 700));
    EXPECT_TRUE(white(image, 5, 5));        // outside the disc the picture is cut off
    EXPECT_TRUE(white(image, 1018, 1018));
}

// A previous drawing bitmap is the usual background: it comes back pixel
// for pixel under the new strokes.
TEST(DrawingRaster, PreviousBitmapUnderNewStrokes) {
    TempDir folder;
    rasterizeDrawing(folder / "previous.bmp", {{{{300, 300}, {400, 300}}, 35}}, {}, {});
    rasterizeDrawing(folder / "drawing.bmp", {{{{300, 700}, {400, 700}}, 35}}, {}, folder / "previous.bmp");
    const QImage previous = readBack(folder / "previous.bmp"), image = readBack(folder / "drawing.bmp");
    ASSERT_EQ(image.size(), QSize(1024, 1024));
    EXPECT_TRUE(dark(image, 350, 300));
    EXPECT_TRUE(dark(image, 350, 700));
    EXPECT_TRUE(white(image, 3, 3));
    // Inside the ring (drawn again over the old one) only the new stroke,
    // about 100 x 35 with its round ends, differs.
    int changed = 0;
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x)
            if (std::hypot(x - 511.5, y - 511.5) < 490) changed += image.pixel(x, y) != previous.pixel(x, y);
    EXPECT_GT(changed, 4000);
    EXPECT_LT(changed, 5000);
}

// A bitmap of the drawing's size, every pixel different from its
// neighbours, at 5000 x 4000 dots per metre.
QImage patternedBitmap() {
    QImage picture(1024, 1024, QImage::Format_RGB32);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) picture.setPixel(x, y, qRgb(x & 255, y & 255, (x * 7 + y * 13) & 255));
    picture.setDotsPerMeterX(5000);
    picture.setDotsPerMeterY(4000);
    return picture;
}

// A bitmap of the drawing's own size and layout is taken as it is, every
// colour and its resolution kept.
TEST(DrawingRaster, FullSizeBitmapBackgroundKeepsEveryPixel) {
    TempDir folder;
    const QImage picture = patternedBitmap();
    ASSERT_TRUE(picture.save(qPath(folder / "previous.bmp"), "BMP"));
    rasterizeDrawing(folder / "drawing.bmp", {}, {}, folder / "previous.bmp");
    const QImage image = readBack(folder / "drawing.bmp");
    ASSERT_EQ(image.size(), QSize(1024, 1024));
    EXPECT_EQ(image.dotsPerMeterX(), 5000);
    EXPECT_EQ(image.dotsPerMeterY(), 4000);
    int differing = 0;
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x)
            if (std::hypot(x - 511.5, y - 511.5) < 490) differing += image.pixel(x, y) != picture.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// Outside the disc and on its ring the bitmap is what one painting of the
// white surround and the 4-pixel ring over the whole background makes,
// whatever colours lie under them.
TEST(DrawingRaster, SurroundAndRingAreOnePaintingOverTheWholeBitmap) {
    TempDir folder;
    QImage picture(1024, 1024, QImage::Format_RGB32);
    std::mt19937 random(3);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) picture.setPixel(x, y, qRgb(random() % 256, random() % 256, random() % 256));
    ASSERT_TRUE(picture.save(qPath(folder / "previous.bmp"), "BMP"));
    rasterizeDrawing(folder / "drawing.bmp", {}, {}, folder / "previous.bmp");

    QImage expected = picture;
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath surround;
    surround.setFillRule(Qt::OddEvenFill);
    surround.addRect(0, 0, 1024, 1024);
    surround.addEllipse(QRectF(12, 12, 1000, 1000));
    painter.fillPath(surround, Qt::white);
    painter.setPen(QPen(Qt::black, 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(12, 12, 1000, 1000));
    painter.end();

    const QImage image = readBack(folder / "drawing.bmp").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), expected.size());
    std::vector<int> differingRows;
    for (int y = 0; y < 1024; ++y)
        if (std::memcmp(image.constScanLine(y), expected.constScanLine(y), 1024 * 4) != 0) differingRows.push_back(y);
    EXPECT_TRUE(differingRows.empty()) << differingRows.size() << " rows differ, the first " << differingRows.front();
}

// The bitmap file is, byte for byte, the BMP the image writer makes of the
// pixels it holds: with the default resolution and with a background's.
TEST(DrawingRaster, BitmapFileIsTheImageWritersBmp) {
    TempDir folder;
    const QImage picture = patternedBitmap();
    ASSERT_TRUE(picture.save(qPath(folder / "previous.bmp"), "BMP"));
    const std::vector<Stroke> strokes = {{{{300, 300}, {420, 330}, {380, 500}}, 35}, {{{700, 700}}, 70}};
    for (const auto& background : {std::filesystem::path(), folder / "previous.bmp"}) {
        rasterizeDrawing(folder / "drawing.bmp", strokes, {}, background);
        const std::string written = norv::test::readFile(folder / "drawing.bmp");
        QByteArray rewritten;
        QBuffer buffer(&rewritten);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QImageWriter(&buffer, "bmp").write(readBack(folder / "drawing.bmp")));
        EXPECT_EQ(written.size(), 54u + 1024u * 1024u * 3u) << background;
        EXPECT_TRUE(written == rewritten.toStdString()) << background;
    }
}

TEST(DrawingRaster, TransparentBackgroundLiesOnWhite) {
    TempDir folder;
    QImage picture(1024, 1024, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    ASSERT_TRUE(picture.save(qPath(folder / "clear.png"), "PNG"));
    rasterizeDrawing(folder / "drawing.bmp", {}, {}, folder / "clear.png");
    EXPECT_TRUE(white(readBack(folder / "drawing.bmp"), 512, 512));
}

// Random walks of `points` positions `step` apart starting inside `area`
// (x, y, side), as a finger scribbles.
std::vector<Stroke> scribbles(int strokes, int points, float step, QRectF area, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<Stroke> result;
    for (int s = 0; s < strokes; ++s) {
        Stroke stroke{{}, s % 3 == 0 ? 70.0F : s % 3 == 1 ? 35.0F : 9.0F};
        pole::CanvasPoint at{static_cast<float>(area.x() + area.width() * unit(random)),
                                 static_cast<float>(area.y() + area.height() * unit(random))};
        float heading = 6.2831853F * unit(random);
        for (int p = 0; p < points; ++p) {
            stroke.points.push_back(at);
            heading += (unit(random) - 0.5F) * 0.9F;
            at = {at.x + step * std::cos(heading), at.y + step * std::sin(heading)};
        }
        result.push_back(std::move(stroke));
    }
    return result;
}

std::string digestOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16).toStdString();
}

// The strokes' coverage over the whole square, taken as the strokes come
// (not cut at the disc).
std::string coverageDigest(const std::vector<Stroke>& strokes) {
    pole::StrokeCoverage coverage(1024);
    for (const auto& stroke : strokes) coverage.addStroke(stroke.points, stroke.width);
    QByteArray cells;
    for (int y = 0; y < 1024; ++y) cells.append(reinterpret_cast<const char*>(coverage.row(y)), 1024);
    return digestOf(cells);
}

// The bitmap's pixels well inside the ring (which the painter draws).
std::string bitmapDigest(const std::vector<Stroke>& strokes) {
    TempDir folder;
    rasterizeDrawing(folder / "drawing.bmp", strokes, {}, {});
    const QImage image = readBack(folder / "drawing.bmp").convertToFormat(QImage::Format_RGB32);
    QByteArray pixels;
    for (int y = 0; y < 1024; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < 1024; ++x)
            if (std::hypot(x + 0.5 - 512, y + 0.5 - 512) < 494) pixels.append(reinterpret_cast<const char*>(row + x), 4);
    }
    return digestOf(pixels);
}

// Coverage and bitmap of these strokes stay what the rasteriser has always
// made of them, byte for byte.
TEST(DrawingRaster, StrokeFixturesKeepTheirPixels) {
    struct Fixture {
        const char* name;
        std::vector<Stroke> strokes;
        const char* coverage;
        const char* bitmap;
    };
    const std::vector<Fixture> fixtures = {
        {"thin", {{{{100, 300}, {900, 340}}, 1}, {{{200, 500}, {260, 560}, {320, 500}, {380, 560}}, 2},
                  {{{500, 100}, {500.4F, 900}}, 1.5F}}, "b5fd0065c1716982", "713b9f7abdcfb188"},
        {"thick", {{{{150, 500}, {300, 350}, {520, 330}, {760, 480}, {860, 700}}, 70},
                   {{{200, 800}, {800, 790}}, 140}}, "bc9aeb581fec24c9", "9f2a156a2b9309ee"},
        {"single points", {{{{512, 512}}, 35}, {{{300, 300}}, 1}, {{{700, 300}, {700, 300}, {700.0001F, 300}}, 70},
                           {{{640, 700}}, 4}}, "475c32b52d8b9d83", "33e2d4d6d4af1f71"},
        {"sharp turns", {{{{200, 200}, {600, 210}, {220, 260}, {620, 300}, {240, 330}}, 35},
                         {{{500, 600}, {800, 600}, {500, 600.5F}}, 50},
                         {{{300, 700}, {330, 900}, {360, 700}, {390, 900}}, 16}}, "dcc4de9014ea1c2d", "4417c814b800980d"},
        {"self-crossing", {{{{300, 300}, {700, 700}, {700, 300}, {300, 700}, {300, 300}}, 45},
                           {{{512, 400}, {600, 512}, {512, 624}, {424, 512}, {512, 400}, {600, 512}}, 25}}, "f3bb7a10fa322b61", "003b776179cd15ee"},
        {"edges and outside", {{{{-40, 512}, {60, 512}}, 70}, {{{1000, -30}, {1060, 40}}, 35},
                               {{{-200, -200}, {-100, -150}}, 35}, {{{512, 1010}, {512, 1100}, {600, 1030}}, 50},
                               {{{1100, 1100}}, 70}, {{{20, 20}, {1004, 20}}, 9}}, "d9c409f88e9aa13c", "92e7235f613d4db9"},
        {"overdrawn scribbles", scribbles(60, 80, 6, {300, 300, 300, 300}, 7), "da5f0840b3dfcd5a", "9e5fa50d19d90aa0"},
        {"scattered scribbles", scribbles(40, 100, 6, {80, 80, 860, 860}, 11), "45a46d167409ab4d", "aa0bf02f53276275"},
    };
    for (const auto& fixture : fixtures) {
        EXPECT_EQ(coverageDigest(fixture.strokes), fixture.coverage) << fixture.name;
        EXPECT_EQ(bitmapDigest(fixture.strokes), fixture.bitmap) << fixture.name;
    }
}

// What the bitmap writer asks of the machine, with one part failing.
pole::RasterPlatform failing(const char* part) {
    auto platform = pole::systemRasterPlatform();
    const std::string which = part;
    if (which == "image") platform.newImage = [](int) { return QImage(); };
    if (which == "open") platform.syncFile = [](const std::filesystem::path&) {
        return pole::platform::FileSyncSteps{std::make_error_code(std::errc::permission_denied), {}};
    };
    if (which == "flush") platform.syncFile = [](const std::filesystem::path&) {
        return pole::platform::FileSyncSteps{{}, std::make_error_code(std::errc::io_error)};
    };
    if (which == "folder") platform.syncFolder = [](const std::filesystem::path&) {
        return std::make_error_code(std::errc::io_error);
    };
    return platform;
}

TEST(DrawingRaster, FailuresHaveTheirOwnTexts) {
    TempDir folder;
    norv::test::writeFile(folder / "notes.txt", "not a picture");
    std::filesystem::create_directory(folder / "folder.bmp");
    ASSERT_EQ(::mkfifo((folder / "pipe.bmp").c_str(), 0600), 0);
    const std::string unreadable = "Cannot read the saved diagram bitmap. The original has been retained.";
    const struct {
        std::filesystem::path target, background;
        const char* failingPart;
        std::string message;
    } cases[] = {
        {folder / "a.bmp", {}, "image", "Cannot initialize bitmap encoder"},
        {folder / "a.bmp", folder / "missing.bmp", "", unreadable},
        {folder / "a.bmp", folder / "notes.txt", "", unreadable},
        {folder / "a.bmp", folder / "folder.bmp", "", unreadable},
        {folder / "a.bmp", folder / "pipe.bmp", "", unreadable},
        {folder / "missing" / "a.bmp", {}, "", "Unable to save drawing bitmap"},
        {folder / "folder.bmp", {}, "", "Unable to save drawing bitmap"},
        {folder / "full" / "a.bmp", {}, "", "Unable to save drawing bitmap"},  // a full disk
        {folder / "a.bmp", {}, "open", "Cannot open saved media for durable flush"},
        {folder / "a.bmp", {}, "flush", "Cannot flush media to local storage"},
        {folder / "a.bmp", {}, "folder", "Cannot flush media to local storage"},
    };
    std::filesystem::create_directory(folder / "full");
    for (const auto& test : cases) {
        // Writes beyond a few bytes fail as on a full disk (EFBIG, SIGXFSZ ignored).
        const bool full = test.target.parent_path().filename() == "full";
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (full) {
            rlimit small = before;
            small.rlim_cur = 4096;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] {
                      rasterizeDrawing(test.target, {{{{512, 512}}, 35}}, {}, test.background,
                                       failing(test.failingPart));
                  }),
                  test.message)
            << test.target << " " << test.background << " " << test.failingPart;
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
        std::filesystem::remove(folder / "a.bmp");  // written whole by the folder-flush case
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"folder.bmp", "full", "notes.txt", "pipe.bmp"}))
        << "no temporary is left behind";
}

TEST(DrawingRaster, UnreadableBackgroundLeavesTheTargetAlone) {
    TempDir folder;
    norv::test::writeFile(folder / "drawing.bmp", "earlier bitmap");
    EXPECT_THROW(rasterizeDrawing(folder / "drawing.bmp", {}, {}, folder / "missing.bmp"), std::runtime_error);
    EXPECT_EQ(norv::test::readFile(folder / "drawing.bmp"), "earlier bitmap");
}

// A new target is flushed under its own name; an existing one through a
// temporary flushed before it takes the name. The folder comes last.
TEST(DrawingRaster, FlushesTheCompleteFileAndItsFolder) {
    const struct {
        bool existing;
        const char* fileFlushed;
    } cases[] = {{false, "file drawing.bmp 1024"}, {true, "file drawing-{GUID}.bmp 1024"}};
    for (const auto& test : cases) {
        TempDir folder;
        if (test.existing) norv::test::writeFile(folder / "drawing.bmp", "earlier bitmap");
        std::vector<std::string> calls;
        auto platform = pole::systemRasterPlatform();
        platform.syncFile = [&](const std::filesystem::path& file) {
            std::string name = file.filename().string();
            if (pole::platform::isGuidNamed(name, "drawing-", ".bmp")) name = "drawing-{GUID}.bmp";
            calls.push_back("file " + name + " " + std::to_string(readBack(file).size().width()));
            return pole::platform::syncFileSteps(file);
        };
        platform.syncFolder = [&](const std::filesystem::path& path) {
            calls.push_back(path == folder.path() ? "folder" : "other folder");
            return pole::platform::syncFolder(path);
        };
        rasterizeDrawing(folder / "drawing.bmp", {}, {}, {}, platform);
        EXPECT_EQ(calls, (std::vector<std::string>{test.fileFlushed, "folder"})) << test.existing;
        EXPECT_EQ(readBack(folder / "drawing.bmp").size(), QSize(1024, 1024));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary left";
    }
}

// A save killed after the new bitmap is written but before it takes its
// name leaves the earlier bitmap whole under the name.
TEST(DrawingRaster, KilledSaveKeepsTheEarlierBitmap) {
    TempDir folder;
    const auto target = folder / "drawing-b.bmp";
    rasterizeDrawing(target, {}, {}, {});
    const std::string earlier = norv::test::readFile(target);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto platform = pole::systemRasterPlatform();
        platform.syncFile = [](const std::filesystem::path&) -> pole::platform::FileSyncSteps {
            ::kill(::getpid(), SIGKILL);
            return {};
        };
        try {
            rasterizeDrawing(target, {{{{512, 512}}, 35}}, {}, {}, platform);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(norv::test::readFile(target), earlier);
}

}  // namespace
