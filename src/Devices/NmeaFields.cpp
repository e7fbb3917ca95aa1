/*
 * Turns the text of single NMEA fields into checked numbers, coordinates and times. The two basic
 * number parsers insist on using up the whole field; the range checks build on them, and the
 * coordinate and time parsers cut their fixed-width digits out and pass the pieces down. Nothing
 * is kept between calls, and the current time comes in as an argument.
 */
#include "Devices/NmeaFields.h"

#include <charconv>
#include <chrono>
#include <cmath>

namespace pole::nmea {

namespace {

constexpr std::int64_t secondsPerDay = 86400;

// Keeps out signs and exponents, which the number parsers would accept: "1e1" could otherwise pass
// as minutes.
bool digitsAndPoints(std::string_view text) {
    for (const char c : text)
        if ((c < '0' || c > '9') && c != '.') return false;
    return true;
}

std::optional<std::int64_t> dayNumber(std::string_view date) {
    if (date.size() != 6) return std::nullopt;
    const auto day = parseIntInRange(date.substr(0, 2), 1, 31);
    const auto month = parseIntInRange(date.substr(2, 2), 1, 12);
    const auto yy = parseIntInRange(date.substr(4, 2), 0, 99);
    if (!day || !month || !yy) return std::nullopt;
    using namespace std::chrono;
    // Two-digit years pivot at 80: 80 means 1980 and 79 means 2079.
    const year_month_day calendarDate{year{*yy >= 80 ? 1900 + *yy : 2000 + *yy}, std::chrono::month(*month),
                                      std::chrono::day(*day)};
    if (!calendarDate.ok()) return std::nullopt;  // no such day in that month
    return sys_days{calendarDate}.time_since_epoch().count();
}

// Plain division rounds toward zero, which would put times before 1970 on the wrong day: -1 /
// 86400 is 0, while the day wanted is -1.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

}  // namespace

std::optional<std::int32_t> parseIntField(std::string_view field) {
    std::int32_t value = 0;
    const char* last = field.data() + field.size();
    const auto [end, error] = std::from_chars(field.data(), last, value);
    if (field.empty() || error != std::errc{} || end != last) return std::nullopt;
    return value;
}

std::optional<double> parseDoubleField(std::string_view field) {
    double value = 0;
    const char* last = field.data() + field.size();
    const auto [end, error] = std::from_chars(field.data(), last, value, std::chars_format::general);
    // from_chars also reads "inf" and "nan", hence the finite test.
    if (field.empty() || error != std::errc{} || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int32_t> parseIntInRange(std::string_view field, std::int32_t min, std::int32_t max) {
    const auto value = parseIntField(field);
    if (!value || *value < min || *value > max) return std::nullopt;
    return value;
}

std::optional<double> parseDoubleInRange(std::string_view field, double min, double max) {
    const auto value = parseDoubleField(field);
    if (!value || *value < min || *value > max) return std::nullopt;
    return value;
}

std::string satelliteId(std::string_view field) {
    const auto number = parseIntInRange(field, 1, 999);
    return number ? std::to_string(*number) : std::string();
}

std::optional<double> parseCoordinate(std::string_view value, std::string_view hemisphere, bool isLatitude) {
    const std::size_t degreeDigits = isLatitude ? 2 : 3;
    // Guarantees at least two characters of minutes after the degrees.
    if (value.size() < degreeDigits + 2 || !digitsAndPoints(value) || hemisphere.size() != 1) return std::nullopt;
    const auto degrees = parseIntField(value.substr(0, degreeDigits));
    const auto minutes = parseDoubleField(value.substr(degreeDigits));
    if (!degrees || !minutes || *minutes < 0 || *minutes >= 60) return std::nullopt;
    // For example "4807.038" with "N" is 48 + 7.038 / 60 = 48.1173 degrees.
    const double result = *degrees + *minutes / 60;
    // Tests the sum, so "9000.000" passes as a latitude and "9000.001" does not.
    if (result > (isLatitude ? 90 : 180)) return std::nullopt;
    const char letter = hemisphere.front();
    if (letter == (isLatitude ? 'N' : 'E')) return result;
    if (letter == (isLatitude ? 'S' : 'W')) return -result;
    return std::nullopt;
}

std::optional<std::int64_t> parseUtcTime(std::string_view time, std::string_view date, std::int64_t now) {
    if (time.size() < 6 || !digitsAndPoints(time)) return std::nullopt;
    const auto hours = parseIntInRange(time.substr(0, 2), 0, 23);
    const auto minutes = parseIntInRange(time.substr(2, 2), 0, 59);
    const auto seconds = parseDoubleField(time.substr(4));
    if (!hours || !minutes || !seconds || *seconds < 0 || *seconds >= 60) return std::nullopt;
    // Fractions of a second are cut off, not rounded: 59.9 counts as 59.
    const std::int64_t timeOfDay = (std::int64_t{*hours} * 60 + *minutes) * 60 + static_cast<std::int64_t>(*seconds);

    std::int64_t t = 0;
    if (!date.empty()) {
        const auto day = dayNumber(date);
        if (!day) return std::nullopt;
        t = *day * secondsPerDay + timeOfDay;
    } else {
        // Starts from today's date, then shifts by a day if that lands over 12 hours away. At
        // 00:00:10 the time "235955" first comes out 86385 s ahead, and a day less makes it 15 s
        // ago.
        t = floorDiv(now, secondsPerDay) * secondsPerDay + timeOfDay;
        if (t - now > secondsPerDay / 2) t -= secondsPerDay;
        if (now - t > secondsPerDay / 2) t += secondsPerDay;
    }
    // Applies to dated times too, so a sentence carrying an old date is refused.
    if (now - t > 300 || t - now > 60) return std::nullopt;
    return t;
}

}  // namespace pole::nmea
