#pragma once

#include "UI/ui/Widgets.h"

#include <QImage>
#include <QRect>

#include <filesystem>

namespace norv::test {

// What the button paints inside its focus frame, beside a button of the
// same name, size and state made with `image` (none: its caption).
inline bool paintsAs(pole::ui::GraphicButton& button, const std::filesystem::path& image) {
    // Grabbing lays out a window that is not shown yet: the button first.
    const QImage shown = button.grab().toImage();
    pole::ui::GraphicButton drawn(image, button.accessibleName(), button.imageHeight(), button.parentWidget());
    drawn.setText(button.text());
    drawn.setEnabled(button.isEnabled());
    drawn.setFixedSize(button.size());
    const QRect inside = QRect(QPoint(), button.size()).adjusted(1, 1, -1, -1);
    return drawn.grab().toImage().copy(inside) == shown.copy(inside);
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
