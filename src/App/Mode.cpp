#include "App/Mode.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace pole {
namespace {

constexpr std::array<std::pair<Mode, std::string_view>, 3> names = {
    {{Mode::Handheld, "Handheld"}, {Mode::Tablet, "Tablet"}, {Mode::Desktop, "Desktop"}}};

}  // namespace

Mode parseMode(std::string_view text) {
    for (const auto& [mode, name] : names) {
        if (name == text) return mode;
    }
    throw std::invalid_argument("Mode must be Handheld, Tablet or Desktop.");
}

std::string_view modeText(Mode mode) {
    for (const auto& [value, name] : names) {
        if (value == mode) return name;
    }
    throw std::invalid_argument("Unknown mode.");
}

}  // namespace pole
