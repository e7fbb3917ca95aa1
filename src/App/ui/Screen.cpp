#include "App/ui/Screen.h"

namespace pole {

Screen::~Screen() = default;

void Screen::viewportResized(QSize) {}

}  // namespace pole
