#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pole::weather {

// The condition part of a record's weather text: the text without a trailing
// wind group (" 12mph", " 12mph-NW", " NW", " CALM", " VRB") and/or
// temperature group (" 45F", " -4F"). The whole text when it has no such tail
// or when the condition before it would be empty.
std::string conditionText(std::string_view text);

// The text with its condition part replaced by `condition`; the wind and
// temperature groups after it stay.
std::string replaceCondition(std::string_view text, std::string_view condition);

// Whether the crew's condition (the condition part of `recordText`, with
// "Rainy", "Foggy", "Partly Cloudy" and "Mostly Cloudy" read as the
// observed phrases) disagrees with an observed condition. Never when either
// is empty or both are sky words (Sunny, Clear, Cloudy, Overcast).
bool conditionsDiffer(std::string_view recordText, std::string_view observed);

// The advisory sentence about a record's weather text.
std::string advisoryText(std::string_view recordText);

// The given choices in order, without exact repeats and without the retired
// phrases (rainy, foggy, partly cloudy, ... compared with ASCII letters
// lowered).
std::vector<std::string> filterChoices(const std::vector<std::string>& choices);

}  // namespace pole::weather
