/*
 * Derives the words for an observation: wind, condition and the combined record text.
 * observationPhrase sets the wind word first, then looks for a condition in the coded present
 * weather, next in the text description and finally in the cloud layers. presentWeatherPhrase does
 * the matching on normalized text, and isDaylight, built on solarElevation, chooses between
 * "Sunny" and "Clear". composeText later joins a condition with the wind and temperature.
 */
#include "Weather/ObservationText.h"

#include "Configuration/WeatherText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pole::weather {
namespace {

constexpr const char* compass[] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                   "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::size_t digitsAt(std::string_view text, std::size_t at) {
    std::size_t n = 0;
    while (at + n < text.size() && text[at + n] >= '0' && text[at + n] <= '9') ++n;
    return n;
}

// A whole word "VRB<digits>[G<digits>]KT" or "...MPS" anywhere in the text,
// as the pattern \bVRB[0-9]+(?:G[0-9]+)?(?:KT|MPS)\b finds it, scanned by
// hand so that a long message cannot exhaust a regex engine's recursion.
bool hasVariableWind(std::string_view text) {
    for (std::size_t at = text.find("VRB"); at != std::string_view::npos; at = text.find("VRB", at + 1)) {
        if (at > 0 && isWordChar(text[at - 1])) continue;
        std::size_t i = at + 3;
        const std::size_t speed = digitsAt(text, i);
        if (speed == 0) continue;
        i += speed;
        if (i < text.size() && text[i] == 'G') {
            // A G without digits leaves i on the G, where no unit matches: VRB05G15KT is accepted
            // and VRB05GKT is not.
            if (const std::size_t gust = digitsAt(text, i + 1); gust > 0) i += 1 + gust;
        }
        std::size_t unit = 0;
        if (text.substr(i).starts_with("KT")) unit = 2;
        else if (text.substr(i).starts_with("MPS")) unit = 3;
        if (unit == 0) continue;
        i += unit;
        if (i == text.size() || !isWordChar(text[i])) return true;
    }
    return false;
}

// The order sets the priority: a measured speed of exactly 0 is calm whatever the direction, and a
// variable wind in the raw message outranks a numeric direction. With none of these the word is
// empty.
std::string windWord(const Observation& observation, std::optional<double> direction, std::string_view raw) {
    if (observation.windMph && *observation.windMph == 0.0) return "CALM";
    if (hasVariableWind(raw)) return "VRB";
    if (!direction) return {};
    if (!std::isfinite(*direction) || *direction < 0.0 || *direction > 360.0) return {};
    // Each point covers 22.5 degrees centred on its heading, hence the shift by half of that. 350
    // gives floor(361.25 / 22.5) = 16, which the remainder wraps to 0, "N".
    const auto index = static_cast<int>(std::floor((*direction + 11.25) / 22.5)) % 16;
    return compass[index];
}

// The search resumes after the inserted text, so a replacement is not itself replaced. `from` must
// not be empty, since an empty text is found at every position.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string presentWeatherText(const std::vector<PresentWeather>& elements) {
    std::string text;
    for (const PresentWeather& element : elements) {
        std::string word = element.weather;
        // Must precede the underscore step: "fog mist" would match "fog" in presentWeatherPhrase
        // before "mist" is tried.
        replaceAll(word, "fog_mist", "mist");
        replaceAll(word, "_", " ");
        // These two modifiers are the ones presentWeatherPhrase looks for, as in "freezing rain"
        // and "blowing snow". Others are dropped so that they do not separate an intensity from
        // its word, as in "light rain".
        const bool keptModifier = element.modifier == "freezing" || element.modifier == "blowing";
        text += element.intensity + " " + (keptModifier ? element.modifier : std::string()) + " " + word + " ";
    }
    return text;
}

// Letters A-Z lowered, words joined by single blanks.
std::string normalized(std::string_view text) {
    std::string out;
    bool pendingBlank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            // Blanks are held back until another word follows, so none appear at either end.
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank) out += ' ';
        pendingBlank = false;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

// Keeps a light wind from printing as 0: 0.04 gives "0.01", 0.3 gives "0.3", and from 0.5 up the
// speed is rounded to a whole number, 0.5 itself to "1".
std::string speedText(double mph) {
    if (mph > 0.0 && mph < 0.1) return "0.01";
    if (mph >= 0.1 && mph < 0.5) return fmt::format("0.{}", std::max<long long>(1, std::llround(10.0 * mph)));
    return fmt::format("{}", std::llround(mph));
}

}  // namespace

void observationPhrase(Observation& observation, std::optional<double> windDirection, std::string_view rawMessage,
                       std::string_view textDescription, const std::vector<PresentWeather>& presentWeather,
                       const std::vector<std::string>& cloudAmounts) {
    observation.windText = windWord(observation, windDirection, rawMessage);
    observation.description = std::string(textDescription);
    // Judged at the station and the time of observation, not at the time of the fetch.
    const bool daylight = isDaylight(observation.station, observation.observedAt);
    observation.condition = presentWeatherPhrase(presentWeatherText(presentWeather), daylight);
    if (observation.condition.empty())
        observation.condition = presentWeatherPhrase(std::string(textDescription), daylight);
    // "Cloudy" goes on to the layers because an OVC layer can still sharpen it to "Overcast";
    // other phrases are final.
    if (!observation.condition.empty() && observation.condition != "Cloudy") return;
    for (const std::string& amount : cloudAmounts) {
        if (amount == "OVC") {
            observation.condition = "Overcast";
            return;
        }
        if (amount == "FEW" || amount == "SCT" || amount == "BKN") {
            // No return here, since a later layer may be OVC: FEW followed by OVC ends as
            // "Overcast". A clear layer, in contrast, only fills an empty condition.
            observation.condition = "Cloudy";
        } else if ((amount == "CLR" || amount == "SKC") && observation.condition.empty()) {
            observation.condition = daylight ? "Sunny" : "Clear";
        }
    }
}

// Tests run from specific to general and the first match wins, so their order is part of the
// result. "Light freezing rain" must meet the freezing test before the rain test, and rain
// together with snow, even from two separate elements, becomes "Wintry Mix" before either is tried
// alone.
std::string presentWeatherPhrase(std::string text, bool daylight) {
    const std::string t = normalized(text);
    const auto has = [&t](std::string_view part) { return t.find(part) != std::string::npos; };
    if (has("thunder")) return "Thunderstorm";
    if (has("freezing rain") || has("freezing drizzle")) return "Freezing Rain";
    if (has("blowing snow")) return "Blowing Snow";
    if (has("wintry mix") || has("mixed precipitation") || (has("rain") && has("snow"))) return "Wintry Mix";
    if (has("hail")) return "Hail";
    if (has("sleet") || has("ice pellets")) return "Sleet";
    // Ahead of the snow test so that "light snow grains" reads "Snow" and not "Light Snow".
    if (has("ice crystals") || has("snow grains") || has("snow pellets")) return "Snow";
    if (has("snow")) return has("heavy snow") ? "Heavy Snow" : has("light snow") ? "Light Snow" : "Snow";
    if (has("rain")) return has("heavy rain") ? "Heavy Rain" : has("light rain") ? "Light Rain" : "Rain";
    if (has("drizzle")) return "Drizzle";
    if (has("dust") || has("sand")) return "Dust";
    if (has("smoke")) return "Smoke";
    if (has("fog")) return "Fog";
    if (has("mist")) return "Mist";
    if (has("haze")) return "Haze";
    if (has("overcast")) return "Overcast";
    if (has("cloud")) return "Cloudy";
    if (has("sunny")) return "Sunny";
    // Compared as a whole text: "mostly clear" gives nothing here, which lets observationPhrase go
    // on to the cloud layers.
    if (t == "clear" || t == "fair") return daylight ? "Sunny" : "Clear";
    return {};
}

double solarElevation(const Point& point, std::int64_t time) {
    constexpr double radians = std::numbers::pi / 180.0;
    constexpr std::int64_t ticksPerDay = 86400 * ticksPerSecond;
    std::int64_t day = time / ticksPerDay;
    std::int64_t intoDay = time % ticksPerDay;
    // Division truncates toward zero, so times before 1970 need this step: one tick before the
    // epoch becomes day -1 with almost a full day elapsed.
    if (intoDay < 0) {
        intoDay += ticksPerDay;
        --day;
    }
    const double dayFraction = static_cast<double>(intoDay) / static_cast<double>(ticksPerDay);
    // Julian centuries since J2000.0 (Julian day 2451545.0; the Unix epoch is day 2440587.5).
    const double t = (static_cast<double>(day) + dayFraction + 2440587.5 - 2451545.0) / 36525.0;

    const double meanLongitude = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360.0);
    const double meanAnomaly = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double eccentricity = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    const double m = meanAnomaly * radians;
    const double centre = std::sin(m) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                          std::sin(2 * m) * (0.019993 - 0.000101 * t) + std::sin(3 * m) * 0.000289;
    const double node = (125.04 - 1934.136 * t) * radians;
    const double apparentLongitude = meanLongitude + centre - 0.00569 - 0.00478 * std::sin(node);
    // Degrees, minutes and seconds of arc folded into degrees; at t = 0 this is 23° 26' 21.448",
    // about 23.4393.
    const double meanObliquity = 23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0;
    const double obliquity = (meanObliquity + 0.00256 * std::cos(node)) * radians;
    const double declination = std::asin(std::sin(obliquity) * std::sin(apparentLongitude * radians));

    // Equation of time, in minutes.
    const double y = std::pow(std::tan(obliquity / 2.0), 2);
    const double l0 = meanLongitude * radians;
    const double equationOfTime =
        4.0 / radians *
        (y * std::sin(2 * l0) - 2 * eccentricity * std::sin(m) + 4 * eccentricity * y * std::sin(m) * std::cos(2 * l0) -
         0.5 * y * y * std::sin(4 * l0) - 1.25 * eccentricity * eccentricity * std::sin(2 * m));
    // Each degree east adds 4 minutes of solar time. At longitude -90 and 18:00 UTC this is 1080 -
    // 360 = 720 plus the equation of time, so the hour angle is near 0, solar noon. Values outside
    // one day need no wrapping because only the cosine is used.
    const double trueSolarMinutes = dayFraction * 1440.0 + equationOfTime + 4.0 * point.longitude;
    const double hourAngle = (trueSolarMinutes / 4.0 - 180.0) * radians;

    const double latitude = point.latitude * radians;
    const double cosZenith = std::sin(latitude) * std::sin(declination) +
                             std::cos(latitude) * std::cos(declination) * std::cos(hourAngle);
    // Rounding may push the cosine just past 1 or -1, where acos would return NaN.
    return 90.0 - std::acos(std::clamp(cosZenith, -1.0, 1.0)) / radians;
}

// The limit lies below zero, so a centre at -0.5 degrees still counts as day and one at -1 as
// night.
bool isDaylight(const Point& point, std::int64_t time) { return solarElevation(point, time) > sunriseElevation; }

std::string composeText(std::string_view source, const Observation* observation) {
    std::string text = conditionText(source);
    if (text.empty() || !observation) return text;
    // For a condition part "Light Rain", 10.2 mph, "NW" and 45.4 °F, the text becomes "Light Rain
    // 10mph-NW 45F". Without a speed the wind word stands alone, as in "Light Rain VRB".
    if (observation->windMph) {
        text += " " + speedText(*observation->windMph) + "mph";
        if (!observation->windText.empty()) text += "-" + observation->windText;
    } else if (!observation->windText.empty()) {
        text += " " + observation->windText;
    }
    if (observation->temperatureF) text += fmt::format(" {}F", std::llround(*observation->temperatureF));
    return text;
}

}  // namespace pole::weather
