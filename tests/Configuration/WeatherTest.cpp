#include "Configuration/WeatherChoices.h"
#include "Configuration/WeatherText.h"
#include "ConfigTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace pole::config;
using norv::test::refusalOf;
using norv::test::ScopedConfigurationFolders;
using norv::test::TempDir;
using norv::test::writeFile;
using Names = std::vector<std::string>;

TEST(WeatherText, ConditionPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"Light Rain 7mph-SSW 52F", "Light Rain"},
        {"Cloudy 10mph-NW 45F", "Cloudy"},
        {"Cloudy 0.01mph-NW 45F", "Cloudy"},
        {"Fog CALM", "Fog"},
        {"Snow -2F", "Snow"},
        {"Clear 12mph", "Clear"},
        {"Haze VRB 70F", "Haze"},
        {"Sunny", "Sunny"},
        {"12mph-NW", "12mph-NW"},
        {" 12mph-NW", " 12mph-NW"},
        {"Rain 45F 12mph", "Rain 45F"},  // a temperature before the wind stays in the condition
        {"Rain 12mph-XX", "Rain 12mph-XX"},
        {"Rain 1.mph", "Rain 1.mph"},
        {"Rain 12MPH", "Rain 12MPH"},
        {"Windy W W", "Windy W"},  // the shortest condition wins
        {"Two\nlines 5mph", "Two\nlines 5mph"},
        {"", ""},
    };
    for (const auto& [text, condition] : cases) EXPECT_EQ(pole::weather::conditionText(text), condition) << text;
}

TEST(WeatherText, FilterChoices) {
    EXPECT_EQ(pole::weather::filterChoices({"Sunny", "RAINY", "Rain", "Rain", "rain"}),
              (Names{"Sunny", "Rain", "rain"}));
    EXPECT_EQ(pole::weather::filterChoices({"Partly Cloudy", "heavy snow", "Thunderstorm", "Blowing Snow "}),
              (Names{"Blowing Snow "}));
    EXPECT_TRUE(pole::weather::filterChoices({}).empty());
}

TEST(WeatherChoices, ReaderRules) {
    TempDir dir;
    const auto file = [](const std::string& entries, const std::string& version = "1") {
        return "<Weather version=\"" + version + "\">" + entries + "</Weather>";
    };
    writeFile(dir / "Weather.xml", file("<Condition name=\" Ice Fog\">ignored</Condition><Condition name=\"ice fog\"/>"));
    EXPECT_EQ(readWeatherChoices(dir / "Weather.xml"), (Names{" Ice Fog", "ice fog"}));

    const std::string rule = "Weather choices must be unique nonempty names (up to 64 characters).";
    const std::pair<std::string, std::string> cases[] = {
        {file("", "1.0"), "Unsupported Weather.xml."},
        {"<Weathers version=\"1\"/>", "Unsupported Weather.xml."},
        {file(""), "At least one weather choice is required."},
        {file("<Condition name=\"A\" id=\"1\"/>"), rule},
        {file("<Condition title=\"A\"/>"), rule},
        {file("<Choice name=\"A\"/>"), rule},
        {file("<Condition name=\"" + std::string(65, 'a') + "\"/>"), rule},
        {file("<Condition name=\"   \"/>"), rule},
        {file("<Condition name=\"A&#9;B\"/>"), rule},
        {file("<Condition name=\"\"/>"), rule},
        {file("<Condition name=\"A\"/><Condition name=\"A\"/>"), rule},
    };
    for (const auto& [content, message] : cases) {
        writeFile(dir / "Weather.xml", content);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { readWeatherChoices(dir / "Weather.xml"); }), message) << content;
    }
    writeFile(dir / "Weather.xml", file("<Condition name=\"" + std::string(64, 'a') + "\"/>"));
    EXPECT_EQ(readWeatherChoices(dir / "Weather.xml").at(0).size(), 64u);
}

TEST(WeatherChoices, ListForARecord) {
    const Names& builtIn = initialWeatherChoices();
    ASSERT_EQ(builtIn.size(), 18u);
    EXPECT_EQ(builtIn.front(), "Sunny");
    EXPECT_EQ(builtIn.back(), "Windy");

    // Before the program folder is known only the built-ins and the record's
    // condition are offered.
    Names expected = builtIn;
    EXPECT_EQ(weatherChoices(""), expected);
    EXPECT_EQ(weatherChoices("Rain 5mph-N 50F"), expected);
    expected.push_back("Ice Fog");
    EXPECT_EQ(weatherChoices("Ice Fog CALM -3F"), expected);

    TempDir dir;
    fs::create_directories(dir / "program");
    ScopedConfigurationFolders folders(dir / "program", dir / "data");
    writeFile(dir / "program/Weather.xml",
              "<Weather version=\"1\"><Condition name=\"Rain\"/><Condition name=\"Partly Cloudy\"/>"
              "<Condition name=\"Freezing Fog\"/></Weather>");
    expected = builtIn;
    expected.push_back("Freezing Fog");
    EXPECT_EQ(weatherChoices("Cloudy 3mph"), expected);
    expected.push_back("Squall");
    EXPECT_EQ(weatherChoices("Squall 40mph-W"), expected);

    // A bad or missing file falls back to the built-ins.
    for (const char* content : {"<Weather version=\"2\"/>", "not xml"}) {
        writeFile(dir / "program/Weather.xml", content);
        EXPECT_EQ(weatherChoices(""), builtIn) << content;
    }
    fs::remove(dir / "program/Weather.xml");
    EXPECT_EQ(weatherChoices(""), builtIn);
}

}  // namespace
