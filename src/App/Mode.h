#pragma once

#include <string_view>

namespace pole {

// The device modes "settings.xml" may name. The program runs in two
// layouts: handheld, and tablet for both Tablet and Desktop.
enum class Mode { Handheld, Tablet, Desktop };

// The mode of a "Mode" text: exactly "Handheld", "Tablet" or "Desktop";
// std::invalid_argument "Mode must be Handheld, Tablet or Desktop." for
// any other text.
Mode parseMode(std::string_view text);

// The "Mode" text of a mode.
std::string_view modeText(Mode mode);

}  // namespace pole
