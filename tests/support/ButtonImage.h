#pragma once

#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QImage>
#include <QRect>
#include <QSizePolicy>

#include <filesystem>

namespace norv::test {

// What the button paints inside its focus frame, beside a button of the
// same name, size and state that shows `image` (none: its caption) `height`
// high.
inline bool paintsAt(pole::ui::GraphicButton& button, const std::filesystem::path& image, double height) {
    // Grabbing lays out a window that is not shown yet: the button first.
    const QImage shown = button.grab().toImage();
    pole::ui::GraphicButton drawn(image, button.accessibleName(), height, button.parentWidget());
    drawn.setFixedImageSize(height);
    drawn.setText(button.text());
    drawn.setEnabled(button.isEnabled());
    drawn.setFixedSize(button.size());
    const QRect inside = QRect(QPoint(), button.size()).adjusted(1, 1, -1, -1);
    return drawn.grab().toImage().copy(inside) == shown.copy(inside);
}

// The height a button draws its image at: its preferred width is the
// largest the image grows; a button of fixed width keeps it that large,
// another fits it to its width.
inline double imageHeightOf(const pole::ui::GraphicButton& button) {
    const double largest = button.sizeHint().width();
    if (button.sizePolicy().horizontalPolicy() == QSizePolicy::Fixed) return largest;
    return pole::graphicImageHeight(button.width(), largest);
}

// What the button paints, beside a button made the same way with `image`.
inline bool paintsAs(pole::ui::GraphicButton& button, const std::filesystem::path& image) {
    return paintsAt(button, image, imageHeightOf(button));
}

// True when the button shows the image file `image`, which exists.
inline bool showsImage(pole::ui::GraphicButton& button, const std::filesystem::path& image) {
    return std::filesystem::is_regular_file(image) && paintsAs(button, image);
}

// True when the button shows a picture rather than its caption.
inline bool showsAnImage(pole::ui::GraphicButton& button) {
    return !paintsAs(button, {});
}

}  // namespace norv::test
