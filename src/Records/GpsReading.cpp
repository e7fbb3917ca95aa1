#include "Records/GpsReading.h"

#include "Platform/LocationSource.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <string_view>

namespace pole {

namespace {

std::optional<int> parseSpan(std::string_view text, std::size_t offset, std::size_t length) {
    const char* first = text.data() + offset;
    const char* last = first + length;
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc{} || end != last) return std::nullopt;
    return value;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

bool GpsReading::hasValidCoordinates() const {
    return std::isfinite(latitude) && std::isfinite(longitude) && latitude >= -90.0 && latitude <= 90.0 &&
           longitude >= -180.0 && longitude <= 180.0;
}

bool GpsReading::isFresh(std::int64_t nowMillis) const {
    const std::string_view stamp = dateTimeUtc;
    if (stamp.size() != 20 || stamp[4] != '-' || stamp[7] != '-' || stamp[10] != 'T' || stamp[13] != ':' ||
        stamp[16] != ':' || stamp[19] != 'Z')
        return false;
    if (!hasValidCoordinates()) return false;
    const auto year = parseSpan(stamp, 0, 4);
    const auto month = parseSpan(stamp, 5, 2);
    const auto day = parseSpan(stamp, 8, 2);
    const auto hour = parseSpan(stamp, 11, 2);
    const auto minute = parseSpan(stamp, 14, 2);
    const auto second = parseSpan(stamp, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return false;
    if (*hour < 0 || *hour > 23 || *minute < 0 || *minute > 59 || *second < 0 || *second > 59) return false;
    if (*month < 1 || *month > 12 || *year < -32767 || *year > 32767) return false;
    if (*day < 1 || *day > daysInMonth(*year, *month)) return false;

    using namespace std::chrono;
    const sys_days date{std::chrono::year{*year} / *month / *day};
    const auto stampMillis = duration_cast<milliseconds>(date.time_since_epoch()).count() +
                             ((std::int64_t{*hour} * 60 + *minute) * 60 + *second) * 1000;
    const std::int64_t age = nowMillis - stampMillis;
    return age >= -platform::locationClockToleranceMillis && age <= 10000;
}

std::string formatUtcTimestamp(std::int64_t secondsSinceEpoch) {
    using namespace std::chrono;
    const sys_seconds time{seconds{secondsSinceEpoch}};
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                       clock.minutes().count(), clock.seconds().count());
}

}  // namespace pole
