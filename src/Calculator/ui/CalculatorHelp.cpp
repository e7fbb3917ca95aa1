/*
 * Builds the button that opens the calculator; an empty callback is allowed and makes a click do
 * nothing.
 */
#include "Calculator/ui/CalculatorHelp.h"

#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pole::ui {

QPushButton* calculatorHelp(const std::filesystem::path& icon, double size, std::function<void()> onClick) {
    auto* button = new GraphicButton(icon, QStringLiteral("Eff Circ calculator"), size);
    button->setFixedImageSize(size);
    // The image keeps the given size while the square around it grows to the minimum control
    // height when that is larger.
    const int side = std::max(static_cast<int>(std::lround(size)), formControlMinimumHeight);
    button->setFixedSize(side, side);
    button->setToolTip(QStringLiteral("Additional information"));
    QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] {
        if (onClick) onClick();
    });
    return button;
}

}  // namespace pole::ui
