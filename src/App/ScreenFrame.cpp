#include "App/ScreenFrame.h"

#include <algorithm>
#include <array>

namespace pole {

std::string frameTitleLabel(std::string_view label) {
    if (label == "Header Info") return "HEADER";
    if (label == "ENTER POLE RECORD") return "POLE INFO";
    return std::string(label);
}

std::string frameWindowTitle(std::string_view label) {
    return "DWKS NORV - " + frameTitleLabel(label);
}

bool statusLineVisible(std::string_view label) {
    static constexpr std::array<std::string_view, 7> quiet = {"HOME",  "FILE",      "SETTINGS",          "RECORDS",
                                                              "NOTES", "TIMESHEET", "TIMESHEET - ADJUST"};
    return std::find(quiet.begin(), quiet.end(), label) == quiet.end();
}

RibbonItemState ribbonItemState(std::string_view tag, ScreenId screen, bool syncConfigured, bool syncDisabled) {
    if (tag == "sync") return {!syncDisabled, syncConfigured};
    if (tag == "records") return {std::nullopt, screen != ScreenId::Tablet};
    if (tag == "timesheet") return {std::nullopt, screen != ScreenId::Timesheet};
    return {std::nullopt, true};
}

ScreenChrome screenChrome(Mode mode, ScreenId screen) {
    const bool handheld = mode == Mode::Handheld;
    const bool tabletScreen = screen == ScreenId::Tablet;
    ScreenChrome chrome;
    chrome.background = handheld ? pageBackground : white;
    chrome.pageSpacing = handheld ? 16 : 0;
    chrome.ribbonVisible = !handheld;
    chrome.scrollBarHidden = tabletScreen;
    chrome.columnWidth = handheld && !tabletScreen ? handheldColumnWidth : 0;
    if (tabletScreen) {
        chrome.inset = 0;
    } else if (handheld && screen == ScreenId::Home) {
        chrome.paddingLeft = 10;
        chrome.paddingTop = 15;
        chrome.paddingRight = 24;
        chrome.paddingBottom = 24;
        chrome.inset = 24;
    } else {
        chrome.paddingLeft = 24;
        chrome.inset = 24;
    }
    return chrome;
}

}  // namespace pole
