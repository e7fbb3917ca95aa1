#include "Calculator/ui/CrossSectionPreview.h"

#include "Calculator/CrossSection.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <utility>

namespace {

using pole::decay::Area;
using pole::decay::Input;
using pole::decay::Point;
using pole::ui::CrossSectionPreview;

QImage rendered(pole::decay::Layer layer) {
    CrossSectionPreview preview(std::move(layer));
    QImage image(CrossSectionPreview::side, CrossSectionPreview::side, QImage::Format_RGB32);
    image.fill(QColor(0x80, 0x80, 0x80));
    preview.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // no window background
    return image;
}

QImage rendered(const Input& input) { return rendered(pole::decay::crossSectionGeometry(input)); }

// The centre of the ink within `reach` pixels of `around`, in canvas units
// (a pixel's centre at .5); (-1, -1) when there is none.
QPointF inkCentre(const QImage& image, QPoint around, int reach) {
    double ink = 0, x = 0, y = 0;
    for (int row = around.y() - reach; row <= around.y() + reach; ++row) {
        for (int column = around.x() - reach; column <= around.x() + reach; ++column) {
            const double dark = 255 - qGray(image.pixel(column, row));
            ink += dark;
            x += dark * (column + 0.5);
            y += dark * (row + 0.5);
        }
    }
    return ink == 0 ? QPointF(-1, -1) : QPointF(x / ink, y / ink);
}

TEST(CrossSectionPreview, DrawsTheDecayBlackInsideAWhiteDisc) {
    struct Probe {
        const char* name;
        int x, y;
        QColor colour;
    };
    // A full 1.5 in shell rot at 40 in: the ring spans 61 to 80 units from the centre.
    const QImage ring = rendered(Input{40, false, {{0, 15, 0, 4, 'N'}}});
    const QColor white(0xFF, 0xFF, 0xFF), black(0, 0, 0), outside(0x80, 0x80, 0x80);
    const Probe probes[] = {
        {"centre stays white (even-odd)", 90, 90, white},
        {"inside the sound wood", 90 + 50, 90, white},
        {"ring to the north", 90, 90 - 70, black},
        {"ring to the east", 90 + 70, 90, black},
        {"ring to the south-west", 90 - 49, 90 + 49, black},
        {"outside the disc", 3, 3, outside},
    };
    for (const auto& probe : probes) EXPECT_EQ(ring.pixelColor(probe.x, probe.y), probe.colour) << probe.name;

    const QImage empty = rendered(Input{40, false, {}});
    EXPECT_EQ(empty.pixelColor(90, 90 - 70), white);
    EXPECT_EQ(empty.pixelColor(90, 10), black) << "the disc's outline";
}

TEST(CrossSectionPreview, PocketsLandOnTheirSide) {
    // A 3 x 2 in exterior pocket on the east side, and a heart rot of 2 in shell.
    const QImage pocket = rendered(Input{40, false, {{1, 30, 20, 4, 'E'}}});
    EXPECT_EQ(pocket.pixelColor(90 + 70, 90), QColor(0, 0, 0));
    EXPECT_EQ(pocket.pixelColor(90 - 70, 90), QColor(0xFF, 0xFF, 0xFF));
    const QImage heart = rendered(Input{40, false, {{3, 20, 0, 4, 'N'}}});
    EXPECT_EQ(heart.pixelColor(90, 90), QColor(0, 0, 0));
    EXPECT_EQ(heart.pixelColor(90, 90 - 70), QColor(0xFF, 0xFF, 0xFF)) << "the sound shell";
}

// A small square of the layer around a point is drawn around the point's
// place on the canvas: the pole radius is 80 pixels, north up.
TEST(CrossSectionPreview, LayerPointsLandOnTheScaledDisc) {
    struct Case {
        Point point;
        QPoint canvas;
    };
    const Case cases[] = {
        {{0, 0}, {90, 90}}, {{0.75, 0}, {150, 90}}, {{0, -0.75}, {90, 30}}, {{-0.5, 0.5}, {50, 130}},
    };
    const double half = 0.05;
    for (const auto& [point, canvas] : cases) {
        SCOPED_TRACE(testing::Message() << point.x << ", " << point.y);
        const QImage image = rendered({{{point.x - half, point.y - half},
                                        {point.x + half, point.y - half},
                                        {point.x + half, point.y + half},
                                        {point.x - half, point.y + half}}});
        const QPointF centre = inkCentre(image, canvas, 10);
        EXPECT_NEAR(centre.x(), canvas.x(), 0.25);
        EXPECT_NEAR(centre.y(), canvas.y(), 0.25);
    }
}

}  // namespace
