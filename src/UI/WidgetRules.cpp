/*
 * Stateless size arithmetic for laying out forms and dialogs.
 */
#include "UI/WidgetRules.h"

#include <algorithm>

namespace pole {

int responsiveColumnCount(double width) {
    return width >= responsiveTwoColumnWidth ? 2 : 1;
}

double graphicImageHeight(double buttonWidth, double maximumSize) {
    // The minimum is applied last, so a maximumSize of 10 still gives 24.
    return std::max(imageButtonMinimumImage, std::min(buttonWidth, maximumSize));
}

GridCell gridCell(int index, int columns) {
    // Columns must not be zero; with 3, index 7 gives row 2, column 1.
    return {index / columns, index % columns};
}

int dialogKeyboardHostHeight(int windowHeight) {
    return std::max(std::min(windowHeight - 240, 540), 240);
}

}  // namespace pole
