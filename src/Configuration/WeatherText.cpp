#include "Configuration/WeatherText.h"

#include <algorithm>

namespace pole::weather {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isWindWord(std::string_view word) {
    static constexpr std::string_view words[] = {"N",  "NNE", "NE", "ENE", "E",  "ESE", "SE", "SSE", "S",   "SSW",
                                                 "SW", "WSW", "W",  "WNW", "NW", "NNW", "CALM", "VRB"};
    return std::ranges::find(words, word) != std::end(words);
}

// Consumes one or more digits from the front of `text`.
bool takeDigits(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && isDigit(text[n])) ++n;
    text.remove_prefix(n);
    return n > 0;
}

// "<digits>[.<digits>]mph[-<word>]" or a wind word alone.
bool isWindGroup(std::string_view group) {
    if (isWindWord(group)) return true;
    if (!takeDigits(group)) return false;
    if (group.starts_with('.')) {
        group.remove_prefix(1);
        if (!takeDigits(group)) return false;
    }
    if (!group.starts_with("mph")) return false;
    group.remove_prefix(3);
    if (group.empty()) return true;
    return group.starts_with('-') && isWindWord(group.substr(1));
}

// "[-]<digits>F".
bool isTemperatureGroup(std::string_view group) {
    if (group.starts_with('-')) group.remove_prefix(1);
    return takeDigits(group) && group == "F";
}

// Whether `tail` (starting after a space) is "wind", "wind temperature" or
// "temperature".
bool isWeatherTail(std::string_view tail) {
    const std::size_t space = tail.find(' ');
    if (space == std::string_view::npos) return isWindGroup(tail) || isTemperatureGroup(tail);
    return isWindGroup(tail.substr(0, space)) && isTemperatureGroup(tail.substr(space + 1));
}

}  // namespace

std::string conditionText(std::string_view text) {
    // The shortest condition whose remainder is a weather tail, as a lazy
    // "^(.*?)(tail)$" match would find it; the condition may not span lines.
    for (std::size_t i = text.find(' '); i != std::string_view::npos; i = text.find(' ', i + 1)) {
        if (!isWeatherTail(text.substr(i + 1))) continue;
        const std::string_view condition = text.substr(0, i);
        if (condition.empty() || condition.find_first_of("\r\n") != std::string_view::npos) break;
        return std::string(condition);
    }
    return std::string(text);
}

std::string replaceCondition(std::string_view text, std::string_view condition) {
    const std::string current = conditionText(text);
    return std::string(condition) + std::string(text.substr(current.size()));
}

bool conditionsDiffer(std::string_view recordText, std::string_view observed) {
    std::string crew = conditionText(recordText);
    if (crew == "Rainy") crew = "Rain";
    else if (crew == "Foggy") crew = "Fog";
    else if (crew == "Partly Cloudy" || crew == "Mostly Cloudy") crew = "Cloudy";
    if (crew.empty() || observed.empty() || crew == observed) return false;
    static constexpr std::string_view sky[] = {"Sunny", "Clear", "Cloudy", "Overcast"};
    const bool crewSky = std::ranges::find(sky, std::string_view(crew)) != std::end(sky);
    const bool observedSky = std::ranges::find(sky, observed) != std::end(sky);
    return !(crewSky && observedSky);
}

std::string advisoryText(std::string_view recordText) {
    return "Online weather services indicate review of current weather selection (" + conditionText(recordText) +
           ") maybe warranted.";
}

std::vector<std::string> filterChoices(const std::vector<std::string>& choices) {
    static constexpr std::string_view retired[] = {"rainy",      "foggy",         "partly cloudy",    "mostly cloudy",
                                                   "heavy rain", "freezing rain", "freezing drizzle", "thunderstorm",
                                                   "heavy snow", "blowing snow"};
    std::vector<std::string> result;
    for (const std::string& choice : choices) {
        std::string lowered = choice;
        std::ranges::transform(lowered, lowered.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        if (std::ranges::find(retired, lowered) != std::end(retired)) continue;
        if (std::ranges::find(result, choice) == result.end()) result.push_back(choice);
    }
    return result;
}

}  // namespace pole::weather
