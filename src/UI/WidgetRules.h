#pragma once

namespace pole {

// Shared sizes of the form widgets and dialog buttons, in device-independent
// pixels.
inline constexpr int formControlMinimumHeight = 48;
inline constexpr int imageButtonMinimumHeight = 44;
inline constexpr double imageButtonMinimumImage = 24;
inline constexpr int weightedRowSpacing = 8;
inline constexpr int responsiveRowSpacing = 12;
inline constexpr int responsiveColumnSpacing = 16;
inline constexpr double responsiveTwoColumnWidth = 900;

// Two columns from a width of 900, one below.
int responsiveColumnCount(double width);

// Height of an image button's image: the button's width kept between 24
// and the button's maximum size.
double graphicImageHeight(double buttonWidth, double maximumSize);

struct GridCell {
    int row = 0;
    int column = 0;
    bool operator==(const GridCell&) const = default;
};

// Cell of the index-th child in a grid of `columns` columns filled row by row.
GridCell gridCell(int index, int columns);

// Height of the keyboard host under a dialog with text fields, for a main
// window content `windowHeight` high: H - 240 kept between 240 and 540.
int dialogKeyboardHostHeight(int windowHeight);

}  // namespace pole
