#pragma once

#include <filesystem>
#include <functional>

class QPushButton;

namespace pole::ui {

// The icon button beside the circumference fields that opens the decay
// calculator: only the SVG image shows, size x size, with no plate in any
// state; "Eff Circ calculator" to screen readers. Each click calls
// `onClick`. The button stays at least 48 x 48 so it can be touched.
QPushButton* calculatorHelp(const std::filesystem::path& icon, double size, std::function<void()> onClick);

}  // namespace pole::ui
