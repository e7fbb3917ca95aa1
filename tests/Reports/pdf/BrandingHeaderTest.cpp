/*
 * Checks the branding block by drawing it on a gray canvas and counting pixels by colour, so the
 * tests depend on where logo and text land and not on exact glyph shapes. `drawn` renders a
 * branding file from the fixture into a box, and `countIn` then counts logo red and dark ink in a
 * chosen rectangle.
 */
#include "BrandingFixture.h"
#include "Reports/BrandingHeader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using pole::BrandingLayout;

// Pixels of a 400 x 100 white canvas with ink (dark) or logo red inside a box.
struct Counts {
    int dark = 0;
    int red = 0;
};

Counts countIn(const QImage& image, const QRect& box) {
    Counts counts;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Red is tested first, because the logo's colour (200, 30, 30) has a gray value of 88
            // and would otherwise count as ink.
            if (c.red() > 150 && c.green() < 80) {
                ++counts.red;
            } else if (qGray(c.rgb()) < 128) {
                ++counts.dark;
            }
        }
    }
    return counts;
}

QImage drawn(const std::filesystem::path& branding, BrandingLayout layout, QRectF box = {50, 20, 274, 59}) {
    QImage image(400, 100, QImage::Format_RGB888);
    // Qt::gray is light enough not to count as ink and differs from white, so an untouched canvas
    // counts zero and a white fill still shows.
    image.fill(Qt::gray);
    QPainter painter(&image);
    pole::drawBrandingHeader(painter, branding, box, true, layout);
    return image;
}

TEST(BrandingHeader, DrawsLogoAndTextInTheirParts) {
    struct Case {
        const char* name;
        bool logo;
        BrandingLayout layout;
        bool logoDrawn;
        bool textDrawn;
        QRect logoBox;  // where the logo may be
    };
    const QRect whole(50, 20, 274, 59);
    // The logo's part is 132 of the 274 pixels in width when it is on the left, and 29 of the 59
    // in height when above. Without a logo the text takes over, even in the layout that asks for
    // the logo only.
    const Case cases[] = {
        {"logo left", true, BrandingLayout::LogoLeft, true, true, QRect(50, 20, 132, 59)},
        {"logo above", true, BrandingLayout::LogoAbove, true, true, QRect(50, 20, 274, 29)},
        {"logo only", true, BrandingLayout::LogoOnly, true, false, whole},
        {"text only", true, BrandingLayout::TextOnly, false, true, whole},
        {"no logo: text everywhere", false, BrandingLayout::LogoLeft, false, true, whole},
        {"logo only without a logo: the name", false, BrandingLayout::LogoOnly, false, true, whole},
    };
    for (const Case& c : cases) {
        norv::test::TempDir dir;
        const QImage image = drawn(norv::test::writeBranding(dir.path(), true, c.logo), c.layout);
        const Counts inside = countIn(image, whole);
        EXPECT_EQ(inside.red > 100, c.logoDrawn) << c.name;
        // Equal counts mean that no red lies in the block outside the logo's part.
        EXPECT_EQ(countIn(image, c.logoBox).red, inside.red) << c.name << ": logo within its part";
        EXPECT_EQ(inside.dark > 20, c.textDrawn) << c.name;
        // Outside the block the canvas stays as it was.
        EXPECT_EQ(image.pixelColor(49, 50), QColor(Qt::gray)) << c.name;
        // The box covers x 50 to 323 and y 20 to 78, so this point and the one below lie just
        // outside it.
        EXPECT_EQ(image.pixelColor(325, 50), QColor(Qt::gray)) << c.name;
        EXPECT_EQ(image.pixelColor(100, 80), QColor(Qt::gray)) << c.name;
    }
}

TEST(BrandingHeader, NothingForAMissingOrDisabledBranding) {
    norv::test::TempDir dir;
    // A missing file, or even a missing folder, is not an error: nothing is drawn.
    EXPECT_EQ(countIn(drawn(dir / "CompanyBranding.xml", BrandingLayout::LogoLeft), QRect(0, 0, 400, 100)).dark, 0);
    EXPECT_EQ(countIn(drawn(dir / "no" / "CompanyBranding.xml", BrandingLayout::LogoLeft), QRect(0, 0, 400, 100)).dark, 0);
    const QImage off = drawn(norv::test::writeBranding(dir.path(), false, true), BrandingLayout::LogoLeft);
    EXPECT_EQ(off.pixelColor(100, 50), QColor(Qt::gray)) << "not even the white fill";
}

TEST(BrandingHeader, AMissingLogoIsRefused) {
    norv::test::TempDir dir;
    const auto branding = norv::test::writeBranding(dir.path(), true, true);
    // The branding still names the logo, so this is refused, unlike a branding whose logo entry is
    // empty.
    std::filesystem::remove(dir / "company-logo.png");
    EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { drawn(branding, BrandingLayout::LogoLeft); }),
              "Company logo is unavailable.");
}

TEST(BrandingHeader, LongLinesEndInAnEllipsisOnOneLine) {
    norv::test::TempDir dir;
    const auto branding = norv::test::writeBranding(dir.path(), true, false, std::string(200, 'W'));
    // The box ends at x 149, far too narrow for 200 letters, so ink from x 151 on would mean the
    // name ran out of it.
    const QImage image = drawn(branding, BrandingLayout::TextOnly, {50, 20, 100, 59});
    EXPECT_GT(countIn(image, QRect(50, 20, 100, 11)).dark, 50) << "the name on the first line";
    EXPECT_EQ(countIn(image, QRect(151, 0, 249, 100)).dark, 0);
}

}  // namespace
