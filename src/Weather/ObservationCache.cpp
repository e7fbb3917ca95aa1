/*
 * Turns one observation into a line of text on disk and back. Writing goes through
 * observationCacheLine and replaceFile; reading moves a Fields cursor over the line from left to
 * right, so the field order in the format call and in the reading condition must stay the same. A
 * field that does not parse or a number out of range makes the whole read return nothing. The
 * caller's point is not known here, so the distance test is left to Observation::isUsable.
 */
#include "Weather/ObservationCache.h"

#include "Configuration/Files.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace pole::weather {
namespace {

// Escapes just the quote and the backslash, which Fields::text undoes: a"b is stored as "a\"b".
// Line breaks stay as they are inside the quotes.
std::string quotedText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Seventeen significant digits bring a finite double back from text as exactly the same value.
std::string fullNumber(double value) { return fmt::format("{:.17g}", value); }

// Reads the blank-separated fields of the line in order.
class Fields {
public:
    explicit Fields(std::string_view line) : rest_(line) {}

    // Succeeds only at a closing quote and leaves the position just past it; text that ends
    // earlier, or right after a backslash, fails.
    bool text(std::string& out) {
        skipBlanks();
        if (!rest_.starts_with('"')) return false;
        rest_.remove_prefix(1);
        out.clear();
        while (!rest_.empty()) {
            char c = rest_.front();
            rest_.remove_prefix(1);
            if (c == '"') return true;
            if (c == '\\') {
                if (rest_.empty()) return false;
                c = rest_.front();
                rest_.remove_prefix(1);
            }
            out += c;
        }
        return false;
    }

    template <typename Number>
    bool value(Number& out) {
        skipBlanks();
        const std::string_view token = rest_.substr(0, rest_.find_first_of(" \t\r\n"));
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), out);
        // The number must use up the whole token, so 12x fails instead of reading as 12.
        if (token.empty() || error != std::errc() || end != token.data() + token.size()) return false;
        rest_.remove_prefix(token.size());
        return true;
    }

    bool flag(bool& out) {
        int value = 0;
        if (!this->value(value) || (value != 0 && value != 1)) return false;
        out = value == 1;
        return true;
    }

private:
    void skipBlanks() {
        while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t' || rest_.front() == '\r' ||
                                  rest_.front() == '\n'))
            rest_.remove_prefix(1);
    }

    std::string_view rest_;
};

}  // namespace

std::string observationCacheLine(const Observation& o) {
    // Each optional is written as a flag and a number, 0 when absent, so the count and order of
    // fields stay fixed. Dividing the ticks drops fractions of a second.
    return fmt::format("1 {} {} {} {} {} {} {} {} {} {} {} {} {} {}", quotedText(o.stationId),
                       fullNumber(o.station.latitude), fullNumber(o.station.longitude), fullNumber(o.location.latitude),
                       fullNumber(o.location.longitude), o.observedAt / ticksPerSecond, o.fetchedAt / ticksPerSecond,
                       o.temperatureF ? 1 : 0, fullNumber(o.temperatureF.value_or(0.0)), o.windMph ? 1 : 0,
                       fullNumber(o.windMph.value_or(0.0)), quotedText(o.windText), quotedText(o.description),
                       quotedText(o.condition));
}

std::optional<Observation> readObservationCache(const std::filesystem::path& path, std::int64_t now) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The line is small; a file far larger than any line we write is not ours.
    constexpr std::size_t limit = 1048576;
    // One byte more than the limit is requested, which tells a file of exactly 1048576 bytes from
    // a longer one. A shorter file leaves the stream in a failed state, so gcount gives the length
    // and that state is not tested.
    std::string line(limit + 1, '\0');
    in.read(line.data(), static_cast<std::streamsize>(line.size()));
    line.resize(static_cast<std::size_t>(in.gcount()));
    if (line.size() > limit) return std::nullopt;

    Fields fields(line);
    Observation o;
    int version = 0;
    std::int64_t observed = 0;
    std::int64_t fetched = 0;
    bool hasTemperature = false;
    bool hasWind = false;
    double temperature = 0.0;
    double wind = 0.0;
    if (!fields.value(version) || version != 1 || !fields.text(o.stationId) || !fields.value(o.station.latitude) ||
        !fields.value(o.station.longitude) || !fields.value(o.location.latitude) ||
        !fields.value(o.location.longitude) || !fields.value(observed) || !fields.value(fetched) ||
        !fields.flag(hasTemperature) || !fields.value(temperature) || !fields.flag(hasWind) || !fields.value(wind) ||
        !fields.text(o.windText) || !fields.text(o.description) || !fields.text(o.condition)) {
        return std::nullopt;
    }
    if (!isValidLocation(o.station) || !isValidLocation(o.location)) return std::nullopt;
    if (!std::isfinite(temperature) || std::abs(temperature) > 200.0) return std::nullopt;
    if (!std::isfinite(wind) || wind < 0.0 || wind > 400.0) return std::nullopt;
    // 10^11 seconds become 10^18 ticks, which still fits a signed 64-bit integer (about 9.2 *
    // 10^18).
    constexpr std::int64_t maxSeconds = 100'000'000'000;  // far beyond any real time
    if (std::abs(observed) > maxSeconds || std::abs(fetched) > maxSeconds) return std::nullopt;
    o.observedAt = observed * ticksPerSecond;
    o.fetchedAt = fetched * ticksPerSecond;
    if (hasTemperature) o.temperatureF = temperature;
    if (hasWind) o.windMph = wind;
    // These age limits and the test after them match Observation::isUsable, so a change to one
    // belongs in both.
    if (o.observedAt > now + 300 * ticksPerSecond || now - o.observedAt > 7200 * ticksPerSecond) return std::nullopt;
    if (!o.temperatureF && !o.windMph && o.windText.empty() && o.condition.empty()) return std::nullopt;
    return o;
}

void writeObservationCache(const std::filesystem::path& path, const Observation& observation) {
    const std::string line = observationCacheLine(observation);
    replaceFile(path, [&line](const std::filesystem::path& temporary) {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << line;
        // Closing flushes the buffer, so the check after it also sees a write that fails only
        // then, as on a full disk.
        out.close();
        if (!out) throw std::runtime_error("Could not cache NWS observation");
    });
}

}  // namespace pole::weather
