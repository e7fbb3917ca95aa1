#pragma once

#include <array>
#include <string_view>

namespace norv::test {

// What the form does with each key it treats specially; any other key is a
// plain one (caption the key itself, 1000 characters, nothing else).
struct FieldKeyCase {
    std::string_view key;
    std::string_view caption;  // empty: the key itself
    int maxLength = 1000;
    bool numeric = false;
    bool choice = false;
    bool inlineEdit = false;  // typed in place
};

inline constexpr std::array<FieldKeyCase, 22> fieldKeyCases{{
    {"customer", "Customer", 1000, false, true, false},
    {"job", "Job Number", 16, false, false, true},
    {"weather", "Weather", 1000, false, true, false},
    {"map", "Map #", 55, false, false, true},
    {"plss", "Township / Range / Section / Side", 1000, false, false, false},
    {"pole", "Pole #", 16, false, false, true},
    {"location", "Location", 1000, false, false, true},
    {"vintage", "Date", 4, true, false, true},
    {"original", "Circumference", 3, true, false, true},
    {"effective", "Eff Circ", 3, true, false, true},
    {"decay_this", "Decay This Cycle", 3, true, false, true},
    {"decay_last", "Decay Last Cycle", 3, true, false, true},
    {"previous_treatment", "Prior Insp", 1000, false, false, true},
    {"notes", "Comments", 255, false, false, true},
    {"class", "Class", 1000, false, true, false},
    {"height", "Height", 1000, false, true, false},
    {"boron_count", "Boron Rods", 1000, false, true, false},
    {"tamblex_count", "Tamblex\u2122", 1000, false, true, false},
    {"clearance", "Clearance", 6, true, false, false},
    {"species", "", 1000, false, true, false},
    {"preservative", "", 1000, false, true, false},
    {"reading1", "", 6, true, false, false},
}};

}  // namespace norv::test
