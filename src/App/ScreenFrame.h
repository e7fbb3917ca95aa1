#pragma once

#include "App/Mode.h"
#include "App/ScreenId.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pole {

// "Header Info" shows as "HEADER" and "ENTER POLE RECORD" as "POLE INFO";
// other labels unchanged.
std::string frameTitleLabel(std::string_view label);

// "DWKS NORV - " and the title label.
std::string frameWindowTitle(std::string_view label);

// The status line is hidden on "HOME", "FILE", "SETTINGS", "RECORDS",
// "NOTES", "TIMESHEET" and "TIMESHEET - ADJUST" (exact labels).
bool statusLineVisible(std::string_view label);

// What a ribbon item with a tag becomes; visibility changes only for "sync".
struct RibbonItemState {
    std::optional<bool> visible;
    bool enabled = true;
    bool operator==(const RibbonItemState&) const = default;
};

RibbonItemState ribbonItemState(std::string_view tag, ScreenId screen, bool syncConfigured, bool syncDisabled);

// Look of the page for the layout and the screen.
struct ScreenChrome {
    std::uint32_t background = 0;  // ARGB
    int pageSpacing = 0;
    bool ribbonVisible = false;
    bool scrollBarHidden = false;
    int paddingLeft = 0;
    int paddingTop = 0;
    int paddingRight = 0;
    int paddingBottom = 0;
    int inset = 0;
    // The widest the page may be; 0 for the whole window.
    int columnWidth = 0;
    bool operator==(const ScreenChrome&) const = default;
};

inline constexpr std::uint32_t pageBackground = 0xFFEFF7FD;
inline constexpr std::uint32_t white = 0xFFFFFFFF;
// The handheld screens are laid out for a window this wide.
inline constexpr int handheldColumnWidth = 390;

ScreenChrome screenChrome(Mode mode, ScreenId screen);

}  // namespace pole
