/*
 * Holds the calculator's number conversions and the check that an area fits its pole. Dimensions
 * are whole tenths of an inch, which keeps them exact between typing, storage and display; they
 * become floating-point inches only for geometry. The original circumference is in whole inches,
 * not tenths.
 */
#include "Calculator/DecayModel.h"

#include <fmt/format.h>

#include <cmath>
#include <numbers>

namespace pole::decay {

double poleRadius(std::int32_t circumference) { return circumference / (2.0 * std::numbers::pi); }

std::string tenthsText(std::int32_t tenths) {
    // Widened to 64 bits so that negating the smallest 32-bit value cannot overflow.
    const std::int64_t value = tenths;
    const std::int64_t magnitude = value < 0 ? -value : value;
    // The sign is kept apart because -5 / 10 is 0, which would lose the minus of "-0.5".
    const char* sign = value < 0 ? "-" : "";
    if (magnitude % 10 == 0) return fmt::format("{}{}", sign, magnitude / 10);
    return fmt::format("{}{}.{}", sign, magnitude / 10, magnitude % 10);
}

std::optional<std::int32_t> parseTenths(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto point = text.find('.');
    // Without a point this is the whole text. For ".5" it is empty and counts as 0, giving 5
    // tenths.
    const auto whole = text.substr(0, point);
    std::int32_t value = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked per digit, so a long number stops before it can overflow. The limit is in
        // inches, ahead of the multiplication by ten; decayAreaError applies the tighter limit of
        // 1200 tenths.
        if (value > 1200) return std::nullopt;
    }
    value *= 10;
    if (point == std::string_view::npos) return value;
    const auto fraction = text.substr(point + 1);
    // Exactly one digit must follow the point, so "2." and "2.55" are both refused.
    if (fraction.size() != 1 || fraction[0] < '0' || fraction[0] > '9') return std::nullopt;
    return value + (fraction[0] - '0');
}

}  // namespace pole::decay

namespace pole {

std::string decayAreaError(std::int32_t original, const decay::Area& area) {
    using decay::Kind;
    if (original < 14 || original > 120) return "Enter original circumference from 14 to 120 whole inches.";
    // The second dimension may be 0 here because shell rot and heart rot do not use it; the pocket
    // cases below require it to be positive.
    if (area.first < 1 || area.first > 1200 || area.second < 0 || area.second > 1200)
        return "Enter positive dimensions, in tenths of an inch.";
    if (area.side != 'N' && area.side != 'S' && area.side != 'E' && area.side != 'W') return "Select N, S, E or W.";
    const double r = decay::poleRadius(original);
    const double f = area.first / 10.0;
    const double s = area.second / 10.0;
    switch (static_cast<Kind>(area.kind)) {
    case Kind::ShellRot:
        if (area.coverage != 1 && area.coverage != 2 && area.coverage != 4) return "Select Full, Half or Quarter.";
        if (f >= r) return "Shell loss reaches the pole center; use manual review.";
        break;
    case Kind::ExteriorPocket:
        // The width is tested before the root, so the value under it is positive. The last test
        // limits depth to the distance from the chord to the far side: with r = 7 and width 6,
        // about 13.3 inches.
        if (s <= 0 || f >= 2 * r || s >= 2 * r || s > r + std::sqrt(r * r - (f / 2) * (f / 2)))
            return "Pocket dimensions cannot fit this cross-section.";
        break;
    case Kind::EnclosedPocket:
        // Keeps the void's centre from passing the pole centre, though the void itself may reach
        // beyond it. With r = 7, a diameter of 8 allows at most 3 inches of shell.
        if (s <= 0 || f / 2 + s > r) return "Pocket diameter and sound shell cannot fit this cross-section.";
        break;
    case Kind::HeartRot:
        if (f >= r) return "Sound shell must be less than the pole radius.";
        break;
    }
    return {};
}

}  // namespace pole
