#include "Configuration/WeatherChoices.h"

#include "Configuration/ConfigXml.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/WeatherText.h"
#include "Platform/Failure.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <unistd.h>

namespace pole::config {

const std::vector<std::string>& initialWeatherChoices() {
    static const std::vector<std::string> choices = {
        "Sunny", "Clear",      "Cloudy", "Overcast", "Haze",  "Smoke",      "Fog",  "Mist",  "Drizzle",
        "Light Rain", "Rain", "Light Snow", "Snow", "Sleet", "Hail", "Wintry Mix", "Dust", "Windy"};
    return choices;
}

std::vector<std::string> readWeatherChoices(const std::filesystem::path& path) {
    const ConfigXml xml = readConfigurationXml(path);
    const auto version = xml.attributes.find("version");
    if (xml.name != "Weather" || version == xml.attributes.end() || version->second != "1") {
        fail("Unsupported Weather.xml.");
    }
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const ConfigXmlEntry& entry : xml.entries) {
        const auto name = entry.attributes.find("name");
        const bool valid = entry.name == "Condition" && entry.attributes.size() == 1 &&
                           name != entry.attributes.end() && !name->second.empty() && name->second.size() <= 64 &&
                           name->second.find_first_not_of(' ') != std::string::npos &&
                           name->second.find_first_of("\r\n\t") == std::string::npos &&
                           seen.insert(name->second).second;
        if (!valid) fail("Weather choices must be unique nonempty names (up to 64 characters).");
        names.push_back(name->second);
    }
    if (names.empty()) fail("At least one weather choice is required.");
    return names;
}

std::vector<std::string> weatherChoices(std::string_view currentText) {
    std::vector<std::string> choices = initialWeatherChoices();
    const std::string condition = weather::conditionText(currentText);
    if (const std::filesystem::path program = configurationProgramFolder(); !program.empty()) {
        try {
            std::vector<std::string> all = initialWeatherChoices();
            for (std::string& name : readWeatherChoices(configurationFilePath(program / "Weather.xml"))) {
                all.push_back(std::move(name));
            }
            choices = weather::filterChoices(all);
        } catch (const std::exception&) {
            static constexpr char line[] = "NORV: weather catalog unavailable; using initial weather choices.\n";
            [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line, sizeof line - 1);
        }
    }
    if (!condition.empty() && std::ranges::find(choices, condition) == choices.end()) choices.push_back(condition);
    return choices;
}

}  // namespace pole::config
