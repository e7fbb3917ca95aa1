#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole::decay {

// Stored numbers; part of the calculator state text.
enum class Kind : std::int32_t { ShellRot = 0, ExteriorPocket = 1, EnclosedPocket = 2, HeartRot = 3 };

// An exterior or an enclosed pocket, given as a stored kind number.
inline bool isPocket(std::int32_t kind) {
    return kind == static_cast<std::int32_t>(Kind::ExteriorPocket) ||
           kind == static_cast<std::int32_t>(Kind::EnclosedPocket);
}

// One decay observation. Dimensions are tenths of an inch:
//   shell rot        first = depth,          coverage and side used
//   exterior pocket  first = width,          second = depth
//   enclosed pocket  first = void diameter,  second = sound shell
//   heart rot        first = sound shell
struct Area {
    std::int32_t kind = 0;
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t coverage = 4;  // quarters of the circumference: 4, 2 or 1
    char side = 'N';            // 'N', 'S', 'E' or 'W'; north is up

    friend bool operator==(const Area&, const Area&) = default;
};

struct Input {
    std::int32_t original = 0;   // whole inches, 14..120 when valid
    bool table1Variant = false;  // "T1E" instead of "T1D"
    std::vector<Area> areas;     // at most 32, in the order accepted

    friend bool operator==(const Input&, const Input&) = default;
};

inline constexpr std::int32_t maximumAreas = 32;

// Pole radius in inches for a circumference in inches.
double poleRadius(std::int32_t circumference);

// 25 -> "2.5", 30 -> "3", 0 -> "0".
std::string tenthsText(std::int32_t tenths);

// Digits, optionally a point and exactly one digit (".5" is 5); the whole
// part is at most 1200. Anything else gives no value.
std::optional<std::int32_t> parseTenths(std::string_view text);

}  // namespace pole::decay

namespace pole {

// The message of the first fit rule the area breaks at this original
// circumference, or the empty text when it fits.
std::string decayAreaError(std::int32_t original, const decay::Area& area);

}  // namespace pole
