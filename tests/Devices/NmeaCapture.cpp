/*
 * Builds NMEA sentences, moves recorded captures to another moment and plays them through the
 * status parser. Restamping and replaying both cut the text into lines, split each sentence into
 * fields and look up its time through timeIndex, so they agree on which sentences carry a time. A
 * capture is normally restamped close to the present and then replayed, because the replay takes
 * the date of the first sentence from the system clock. Times are handled as whole Unix seconds,
 * and dates as days since 1970.
 */
#include "NmeaCapture.h"

#include "Devices/NmeaStatusParser.h"
#include "TestSupport.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <limits>
#include <stdexcept>

namespace norv::test::nmea {

namespace {

constexpr std::int64_t day = 86400;

// Rounds down where C++ division rounds towards zero, for positive b: floorDiv(-1, 86400) is -1,
// which makes that moment second 86399 of the day before 1970.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0 && a < 0) ? 1 : 0); }

// The text must reach at least to at + 2, which callers check by its size. Anything that does not
// parse as two full characters throws.
int twoDigits(std::string_view text, std::size_t at) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 2, value);
    if (error != std::errc{} || end != text.data() + at + 2) throw std::invalid_argument(std::string(text));
    return value;
}

// "101530.00" gives (10 * 60 + 15) * 60 + 30 = 36930; the fraction is left out.
std::int64_t secondOfDay(std::string_view time) { return (twoDigits(time, 0) * 60 + twoDigits(time, 2)) * 60 + twoDigits(time, 4); }

std::int64_t dayOfDate(std::string_view date) {
    using namespace std::chrono;
    // Years 80 to 99 belong to the 1900s and the rest to the 2000s: "290224" is 2024-02-29, day
    // 19782.
    const int yy = twoDigits(date, 4);
    const sys_days days{year{yy >= 80 ? 1900 + yy : 2000 + yy} / twoDigits(date, 2) / twoDigits(date, 0)};
    return days.time_since_epoch().count();
}

unsigned checksumOf(std::string_view body) {
    unsigned sum = 0;
    // The cast keeps bytes above 127 from being sign-extended, so the sum stays within two hex
    // digits.
    for (const char c : body) sum ^= static_cast<unsigned char>(c);
    return sum;
}

// Keeps empty fields, since NMEA fields are known by position: "A,,B" gives three. Even an empty
// body gives one field, so fields[0] exists.
std::vector<std::string> splitFields(std::string_view body) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = body.find(',', start)) != std::string_view::npos; start = comma + 1)
        fields.emplace_back(body.substr(start, comma - start));
    fields.emplace_back(body.substr(start));
    return fields;
}

// Index of the time field of a sentence's fields, or 0 when it has none.
std::size_t timeIndex(const std::vector<std::string>& fields) {
    if (fields.size() > 2 && fields[0] == "PUBX" && fields[1] == "00") return 2;
    // A standard address is a two-letter talker and a three-letter type, so "GPGGA" and "GNGGA"
    // are treated alike.
    if (fields[0].size() != 5) return 0;
    const std::string type = fields[0].substr(2);
    if (type == "GGA" || type == "GNS" || type == "RMC" || type == "GST") return 1;
    if (type == "GLL" && fields.size() > 5) return 5;
    return 0;
}

struct Framed {
    std::string body;
    std::string checksum;  // the two characters after "*"
    std::string ending;    // CR LF or whatever follows
};

// Splits a line without verifying its checksum; restamp needs the wrong ones too. Nothing comes
// back unless the line starts with "$" and has two characters after the "*".
std::optional<Framed> frame(std::string_view line) {
    const std::size_t star = line.find('*');
    if (line.empty() || line[0] != '$' || star == std::string_view::npos || line.size() < star + 3) return std::nullopt;
    return Framed{std::string(line.substr(1, star - 1)), std::string(line.substr(star + 1, 2)),
                  std::string(line.substr(star + 3))};
}

}  // namespace

std::string sentence(std::string_view body, bool lowerCaseChecksum) {
    return lowerCaseChecksum ? fmt::format("${}*{:02x}\r\n", body, checksumOf(body))
                             : fmt::format("${}*{:02X}\r\n", body, checksumOf(body));
}

std::string timeField(std::int64_t unixSeconds, std::string_view fraction) {
    // For 1709200800 this is 36000, written as "100000.00". The rounding down keeps it within 0 to
    // 86399 before 1970 as well.
    const std::int64_t second = unixSeconds - floorDiv(unixSeconds, day) * day;
    return fmt::format("{:02}{:02}{:02}{}", second / 3600, second / 60 % 60, second % 60, fraction);
}

std::string dateField(std::int64_t unixSeconds) {
    using namespace std::chrono;
    const year_month_day date{sys_days{days{floorDiv(unixSeconds, day)}}};
    return fmt::format("{:02}{:02}{:02}", static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                       static_cast<int>(date.year()) % 100);
}

std::int64_t nowSeconds() {
    using namespace std::chrono;
    return floor<seconds>(system_clock::now()).time_since_epoch().count();
}

std::string readCapture(const std::string& name) { return readFile(sourceDir() / "tests/Devices/data" / name); }

// The views point into the given text, which must outlive them. A last line without a line end is
// still returned.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        result.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return result;
}

std::string restamp(std::string_view capture, std::int64_t firstEpoch) {
    // The capture's own date comes from its first RMC.
    std::int64_t captureDay = -1;
    std::int64_t origin = -1;
    for (const auto line : lines(capture)) {
        const auto framed = frame(line);
        if (!framed) continue;
        const auto fields = splitFields(framed->body);
        if (captureDay < 0 && fields[0].ends_with("RMC") && fields.size() > 9 && fields[9].size() == 6)
            captureDay = dayOfDate(fields[9]);
        if (const std::size_t at = timeIndex(fields); origin < 0 && at && fields[at].size() >= 6)
            origin = secondOfDay(fields[at]);
    }
    if (captureDay < 0 || origin < 0) throw std::invalid_argument("capture without an RMC date or a time");
    // One shift for the whole capture keeps the distances between its epochs. A first time of
    // 10:00:00 on day 19782 is 1709200800, so a firstEpoch of 1709200810 shifts everything by 10.
    const std::int64_t shift = firstEpoch - (captureDay * day + origin);

    std::string result;
    for (const auto line : lines(capture)) {
        const auto framed = frame(line);
        if (!framed) {
            result += line;
            continue;
        }
        auto fields = splitFields(framed->body);
        if (const std::size_t at = timeIndex(fields); at && fields[at].size() >= 6) {
            std::int64_t dayOfLine = captureDay;
            // An RMC is placed by its own date; the other sentences take the day of the first RMC.
            if (fields[0].ends_with("RMC") && fields.size() > 9 && fields[9].size() == 6) dayOfLine = dayOfDate(fields[9]);
            const std::int64_t moved = dayOfLine * day + secondOfDay(fields[at]) + shift;
            // Everything after the six time digits is carried over, so "101530.25" keeps its
            // ".25".
            fields[at] = timeField(moved, fields[at].substr(6));
            // The date comes from the moved moment, so it changes along with the time across
            // midnight. An empty date stays empty.
            if (fields[0].ends_with("RMC") && fields.size() > 9 && !fields[9].empty()) fields[9] = dateField(moved);
        }
        std::string body = fields[0];
        for (std::size_t i = 1; i < fields.size(); ++i) body += "," + fields[i];

        unsigned given = 0;
        const bool hex = std::from_chars(framed->checksum.data(), framed->checksum.data() + 2, given, 16).ptr ==
                         framed->checksum.data() + 2;
        const bool lower = framed->checksum.find_first_of("abcdef") != std::string::npos;
        // The bits by which the given checksum was wrong, 0 for a right one. If 47 was due and 46
        // given, this is 1, and a new sum of 5A is then written as 5B.
        const unsigned error = hex ? given ^ checksumOf(framed->body) : 0;
        const unsigned checksum = checksumOf(body) ^ error;
        result += "$" + body + "*" +
                  (hex ? (lower ? fmt::format("{:02x}", checksum) : fmt::format("{:02X}", checksum)) : framed->checksum) +
                  framed->ending;
    }
    return result;
}

std::int64_t sentenceSecond(std::string_view line, std::int64_t dateOf) {
    const auto framed = frame(line);
    if (!framed) return -1;
    const auto fields = splitFields(framed->body);
    const std::size_t at = timeIndex(fields);
    if (!at || fields[at].size() < 6) return -1;
    std::int64_t second = floorDiv(dateOf, day) * day + secondOfDay(fields[at]);
    // Picks the day that brings the time within half a day of dateOf. With dateOf at 23:59:59, a
    // time of 00:00:00 first falls 86399 seconds earlier, so a day is added and it becomes the
    // next second.
    if (second - dateOf > day / 2) second -= day;
    if (dateOf - second > day / 2) second += day;
    return second;
}

std::vector<Epoch> replay(std::string_view capture, double uereMeters) {
    std::vector<Epoch> epochs;
    pole::NmeaStatusParser parser(uereMeters);
    // The smallest value stands for "no epoch yet".
    std::int64_t epoch = std::numeric_limits<std::int64_t>::min();
    for (const auto line : lines(capture)) {
        const bool started = epoch != std::numeric_limits<std::int64_t>::min();
        const std::int64_t second = sentenceSecond(line, started ? epoch : nowSeconds());
        // A sentence without a time gives -1 and stays in the running epoch. When the second
        // changes, the snapshot has to be taken before the new line is fed, or it would already
        // hold data of the next epoch.
        if (second >= 0 && second != epoch) {
            if (started) epochs.push_back({epoch, parser.snapshot(epoch)});
            epoch = second;
        }
        parser.feed(line, epoch != std::numeric_limits<std::int64_t>::min() ? epoch : nowSeconds());
    }
    // No later sentence closes the last epoch, so it is added here. A capture without any time
    // gives an empty list.
    if (epoch != std::numeric_limits<std::int64_t>::min()) epochs.push_back({epoch, parser.snapshot(epoch)});
    return epochs;
}

}  // namespace norv::test::nmea
