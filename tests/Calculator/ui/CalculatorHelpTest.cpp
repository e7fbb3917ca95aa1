/*
 * Checks that the help button calls its callback once per click, keeps a square and large enough
 * click area, and paints nothing but its icon. Each test owns its button and drives it with
 * simulated mouse clicks.
 */
#include "Calculator/ui/CalculatorHelp.h"

#include "Configuration/Folders.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(CalculatorHelp, EachClickCallsBackOnce) {
    int calls = 0;
    // The button is made without a parent, so the unique_ptr has to delete it.
    std::unique_ptr<QPushButton> button(
        pole::ui::calculatorHelp(pole::assetsDirectory() / "help-tooltip.svg", 32, [&calls] { ++calls; }));
    button->show();
    EXPECT_EQ(button->accessibleName(), "Eff Circ calculator");
    EXPECT_EQ(button->toolTip(), "Additional information");
    // An icon size of 32 is requested, yet the button must not shrink below 48 pixels; at 64 it
    // takes the requested size.
    EXPECT_GE(button->height(), 48);
    EXPECT_EQ(button->width(), button->height());
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_EQ(calls, 2);
}

TEST(CalculatorHelp, ShowsOnlyTheIcon) {
    std::unique_ptr<QPushButton> button(pole::ui::calculatorHelp(pole::assetsDirectory() / "help-tooltip.svg", 64, {}));
    button->show();
    EXPECT_EQ(button->size(), QSize(64, 64));
    const QImage image = button->grab().toImage();
    // The icon's blue disc fills the square; a corner outside it shows no plate.
    EXPECT_EQ(image.pixelColor(32, 8), QColor(0x00, 0x67, 0xC0));
    EXPECT_NE(image.pixelColor(0, 0), QColor(0x00, 0x67, 0xC0));
    QTest::mouseClick(button.get(), Qt::LeftButton);  // no callback given: nothing happens
}

}  // namespace
