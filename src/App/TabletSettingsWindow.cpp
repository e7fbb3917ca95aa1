#include "App/TabletSettingsWindow.h"

#include <algorithm>

namespace pole {

Rect settingsWindowRect(const Rect& workArea, unsigned dpi) {
    const int scaledWidth = static_cast<int>(dpi * 960 / 96);
    const int scaledHeight = static_cast<int>(dpi * 780 / 96);
    const int width = std::min(workArea.width() - 24, scaledWidth);
    const int height = std::min(workArea.height() - 24, scaledHeight);
    const int left = workArea.left + (workArea.width() - width) / 2;
    const int top = workArea.top + (workArea.height() - height) / 2;
    return {left, top, left + width, top + height};
}

}  // namespace pole
