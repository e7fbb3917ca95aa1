#pragma once

#include "App/RecordSummary.h"
#include "Records/Inspection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Colours of the integrity mark: green only for exactly "ok"; grey while the
// check runs.
inline constexpr std::uint32_t integritySoundColour = 0xFF149637;
inline constexpr std::uint32_t integrityFaultColour = 0xFFC81E1E;
inline constexpr std::uint32_t integrityCheckingColour = 0xFF8A8A8A;
std::uint32_t integrityMarkColour(std::string_view integrityText);

// One image button of the home screen.
struct HomeButton {
    std::string image;    // file name in the home-screen icons folder
    std::string caption;  // accessible name and tooltip
    std::string description;  // what the image's warning mark says, for assistive technology
    bool enabled = true;
    bool shown = true;
    std::optional<std::int64_t> target;  // record the button goes to
};

// Everything the home screen shows, decided before any widget is made.
struct HomeModel {
    HomeButton start;
    HomeButton previous;
    HomeButton edit;
    HomeButton next;
    HomeButton header;
    HomeButton settings;
    std::string recordsLine;                    // "Records:  N", N completed
    std::optional<std::int64_t> afterDeleteId;  // shown after the card's record is deleted
    RecordNavigation navigation;
};

// `records` are every saved record's id and status; `recordId` the card
// asked for, else the current record's; `headerMessages` the current
// header's rule messages.
HomeModel homeModel(const Inspection& current, std::vector<RecordListing> records, std::optional<std::int64_t> recordId,
                    const std::string& inspector, const std::string& headerMessages);

// Width of the logo in a header band `bandWidth` wide.
int homeLogoWidth(int bandWidth);

// Height of a home image button's image for the button's width.
int homeGraphicImageHeight(int buttonWidth, bool large);

}  // namespace pole
