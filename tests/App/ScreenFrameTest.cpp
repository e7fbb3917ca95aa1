/*
 * Checks three lookups of the screen frame: window title and status line by label, ribbon item
 * state by tag and screen, and page chrome by layout and screen. Each test walks a table of cases,
 * calls the pole functions directly and needs no window or application. Expectations don't stop
 * the loop, so one run reports every row that differs, tagged with its inputs.
 */
#include "App/ScreenFrame.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenFrame, TitlesAndStatusLineFollowTheLabel) {
    struct Case {
        const char* label;
        const char* title;
        bool statusVisible;
    };
    // Two labels are reworded in the title, "Header Info" to HEADER and "ENTER POLE RECORD" to
    // POLE INFO; the others follow the prefix unchanged. A label without a rule of its own, such
    // as "Ardvane", still gets a title and shows the status line.
    const Case cases[] = {
        {"HOME", "DWKS NORV - HOME", false},
        {"Header Info", "DWKS NORV - HEADER", true},
        {"ENTER POLE RECORD", "DWKS NORV - POLE INFO", true},
        {"FILE", "DWKS NORV - FILE", false},
        {"SETTINGS", "DWKS NORV - SETTINGS", false},
        {"RECORDS", "DWKS NORV - RECORDS", false},
        {"NOTES", "DWKS NORV - NOTES", false},
        {"TIMESHEET", "DWKS NORV - TIMESHEET", false},
        {"TIMESHEET - ADJUST", "DWKS NORV - TIMESHEET - ADJUST", false},
        {"IMAGES", "DWKS NORV - IMAGES", true},
        {"GPS", "DWKS NORV - GPS", true},
        {"TABLET", "DWKS NORV - TABLET", true},
        {"Ardvane", "DWKS NORV - Ardvane", true},
        {"home", "DWKS NORV - home", true},  // labels are exact
        {"header info", "DWKS NORV - header info", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pole::frameWindowTitle(c.label), c.title) << c.label;
        EXPECT_EQ(pole::statusLineVisible(c.label), c.statusVisible) << c.label;
    }
}

TEST(ScreenFrame, RibbonItemStates) {
    using State = pole::RibbonItemState;
    using pole::ScreenId;
    struct Case {
        const char* tag;
        ScreenId screen;
        bool configured;
        bool disabled;
        // First whether the item is shown, then whether it is enabled; nullopt means the rule
        // leaves visibility undecided.
        State expected;
    };
    // Only the sync rows depend on the two flags: "pdf" stays enabled although disabled is true.
    // "records" is off on the Tablet screen and "timesheet" on its own.
    const Case cases[] = {
        {"sync", ScreenId::Home, true, false, {true, true}},
        {"sync", ScreenId::Home, false, false, {true, false}},   // allowed but no login: shown, disabled
        {"sync", ScreenId::Tablet, true, true, {false, true}},   // disabled by the configuration: hidden
        {"records", ScreenId::Tablet, false, false, {std::nullopt, false}},
        {"records", ScreenId::Timesheet, false, false, {std::nullopt, true}},
        {"timesheet", ScreenId::Timesheet, false, false, {std::nullopt, false}},
        {"timesheet", ScreenId::Tablet, false, false, {std::nullopt, true}},
        {"pdf", ScreenId::Tablet, false, true, {std::nullopt, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pole::ribbonItemState(c.tag, c.screen, c.configured, c.disabled), c.expected)
            << c.tag << " on screen " << static_cast<int>(c.screen);
    }
}

TEST(ScreenFrame, ChromePerLayoutAndScreen) {
    using pole::Mode;
    using pole::ScreenId;
    struct Case {
        Mode mode;
        ScreenId screen;
        pole::ScreenChrome expected;
    };
    // The last row crosses layout and screen: background, 16 and the first flag follow the
    // Handheld mode, while the second flag follows the Tablet screen. The 390 appears just for
    // Handheld on other screens.
    const Case cases[] = {
        {Mode::Handheld, ScreenId::Home, {pole::pageBackground, 16, false, false, 10, 15, 24, 24, 24, 390}},
        {Mode::Handheld, ScreenId::Pole, {pole::pageBackground, 16, false, false, 24, 0, 0, 0, 24, 390}},
        {Mode::Tablet, ScreenId::Tablet, {pole::white, 0, true, true, 0, 0, 0, 0, 0}},
        {Mode::Tablet, ScreenId::Home, {pole::white, 0, true, false, 24, 0, 0, 0, 24}},
        {Mode::Handheld, ScreenId::Tablet, {pole::pageBackground, 16, false, true, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pole::screenChrome(c.mode, c.screen), c.expected)
            << pole::modeText(c.mode) << " on screen " << static_cast<int>(c.screen);
    }
}

}  // namespace
