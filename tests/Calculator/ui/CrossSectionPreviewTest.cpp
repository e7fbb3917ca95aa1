#include "Calculator/ui/CrossSectionPreview.h"

#include "Calculator/CrossSection.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using pole::decay::Area;
using pole::decay::Input;
using pole::ui::CrossSectionPreview;

QImage rendered(const Input& input) {
    CrossSectionPreview preview(pole::decay::crossSectionGeometry(input));
    QImage image(CrossSectionPreview::side, CrossSectionPreview::side, QImage::Format_RGB32);
    image.fill(QColor(0x80, 0x80, 0x80));
    preview.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // no window background
    return image;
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

TEST(CrossSectionPreview, CanvasPointsScaleTheUnitDisc) {
    EXPECT_EQ(CrossSectionPreview::canvasPoint({0, 0}), QPointF(90, 90));
    EXPECT_EQ(CrossSectionPreview::canvasPoint({1, 0}), QPointF(170, 90));
    EXPECT_EQ(CrossSectionPreview::canvasPoint({0, -1}), QPointF(90, 10));
}

}  // namespace
