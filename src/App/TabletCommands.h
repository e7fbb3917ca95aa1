#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pole {

// One item of the tablet ribbon: its caption and the action word it sends.
struct RibbonItem {
    std::string_view caption;
    std::string_view word;
};

struct RibbonMenu {
    std::string_view title;
    std::span<const RibbonItem> items;
};

// FILE, FORMS and SETTINGS with their items, left to right.
std::span<const RibbonMenu> ribbonMenus();

// The mode the mode button switches to: "Handheld" from exactly "Tablet",
// else "Tablet".
std::string nextMode(std::string_view mode);

}  // namespace pole
