// libFuzzer target over the sentence framer, the fix parser and the status
// parser (scripts/fuzz-nmea builds and runs it; the tests replay the seeds).
#include "NmeaFuzzTarget.h"

#include "Devices/NmeaFixParser.h"
#include "Devices/NmeaStatusParser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string_view>

namespace norv::test::nmea {

namespace {

// Taken from the framer itself, so the length check below follows the limit if it changes.
constexpr std::size_t bufferLimit = pole::nmea::SentenceFramer::maxLength;

// Returns the first rule the reading breaks, or an empty text when it keeps them all. Optional
// values are checked only when present, so a fix without HDOP or satellites passes.
std::string checkReading(const pole::GpsReading& fix, std::int64_t now) {
    if (!fix.hasValidCoordinates()) return "fix with invalid coordinates";
    // Timestamps are compared as text, which gives time order because they are UTC in one
    // fixed-width form. With now at 16:00:00, the accepted times run from 15:55:00 to 16:01:00,
    // both ends included.
    if (fix.dateTimeUtc < pole::formatUtcTimestamp(now - 300) || fix.dateTimeUtc > pole::formatUtcTimestamp(now + 60))
        return "fix time outside the window: " + fix.dateTimeUtc;
    if (fix.positionSource != 1) return "position source not serial";
    if (fix.fixQuality && (*fix.fixQuality < 1 || *fix.fixQuality > 5)) return "fix quality out of range";
    if (fix.satellitesUsed && (*fix.satellitesUsed < 0 || *fix.satellitesUsed > 99)) return "satellites out of range";
    // The finite test is needed beside the comparison, since infinity is greater than 0 and would
    // pass it.
    if (fix.hdop && !(std::isfinite(*fix.hdop) && *fix.hdop > 0)) return "HDOP not positive";
    if (fix.horizontalAccuracy.has_value() != fix.accuracyMethod.has_value()) return "accuracy without its method";
    if (fix.horizontalAccuracy && !(std::isfinite(*fix.horizontalAccuracy) && *fix.horizontalAccuracy >= 0))
        return "accuracy not a distance";
    if (fix.accuracyMethod && (*fix.accuracyMethod < 1 || *fix.accuracyMethod > 3)) return "unknown accuracy method";
    return {};
}

// An absent value passes, and both ends belong to the range: azimuth 359 is accepted, 360 is not.
bool within(const std::optional<std::int32_t>& value, int min, int max) {
    return !value || (*value >= min && *value <= max);
}

std::string checkSnapshot(const pole::GpsSnapshot& snapshot, std::int64_t now) {
    if (snapshot.fix)
        if (auto problem = checkReading(*snapshot.fix, now); !problem.empty()) return problem;
    if (snapshot.satellites.size() > 128) return "more than 128 satellites";
    for (const auto& satellite : snapshot.satellites) {
        // The empty test must come first, because the last one reads the first character. Ids
        // carry no leading zero: "7" passes, "07" does not.
        if (satellite.id.empty() || satellite.id.size() > 3 || satellite.id[0] == '0') return "bad satellite id";
        if (satellite.talker.size() != 2) return "bad talker";
        if (!within(satellite.elevation, 0, 90) || !within(satellite.azimuth, 0, 359) || !within(satellite.snr, 0, 99))
            return "satellite value out of range";
    }
    const std::string& status = snapshot.fixStatus;
    if (status != "Unavailable" && status != "No fix" && status != "Fix available" && status != "2D" && status != "3D")
        return "unknown fix status " + status;
    if (snapshot.validSentences < 0 || snapshot.badSentences < 0) return "negative count";
    return {};
}

}  // namespace

// Parses the same bytes whole and in pieces, then compares the results. Every check returns at
// once, so a later one may rely on what the earlier ones have established.
std::string checkNmeaInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::int64_t now = fuzzNow;

    pole::NmeaStatusParser whole(2.5);
    whole.feed(bytes, now);

    // The framer both parsers use: no sentence it hands on, nor what it
    // holds of an unfinished one, is longer than the limit.
    std::size_t longest = 0;
    const auto onSentence = [&](std::string_view sentence) { longest = std::max(longest, sentence.size()); };
    // Takes the framer by value: the line end closes the unfinished sentence in a copy, and the
    // real framer goes on undisturbed. `longest` is shared by all framers here and only grows.
    auto heldOverLimit = [&](pole::nmea::SentenceFramer held) {
        held.feed("\r\n", onSentence);
        return longest > bufferLimit;
    };
    pole::nmea::SentenceFramer once;
    once.feed(bytes, onSentence);
    if (heldOverLimit(once)) return "framer over the limit";

    // The same bytes in chunks of 1 to 97 bytes, as reads from a port.
    pole::NmeaStatusParser pieces(2.5);
    pole::NmeaFixParser fixOnly(0);
    pole::nmea::SentenceFramer framer;
    std::size_t step = 1;
    // `at` moves by the old step before the step changes, so no byte is skipped or fed twice:
    // chunks start at 0, 1, 3, 6 and so on. After 97 the step returns to 1, and substr shortens
    // the last chunk.
    for (std::size_t at = 0; at < bytes.size(); at += step, step = step % 97 + 1) {
        const auto chunk = bytes.substr(at, step);
        pieces.feed(chunk, now);
        fixOnly.feed(chunk, now);
        framer.feed(chunk, onSentence);
        if (heldOverLimit(framer)) return "framer over the limit in pieces";
    }

    const auto snapshot = whole.snapshot(now);
    if (auto problem = checkSnapshot(snapshot, now); !problem.empty()) return problem;
    if (!(pieces.snapshot(now) == snapshot)) return "chunking changed the snapshot";
    const auto fix = fixOnly.currentFix(now);
    // Must precede the position check, which reads snapshot.fix whenever `fix` is set.
    if (fix.has_value() != snapshot.fix.has_value()) return "fix parsers disagree";
    // Only position and time are compared; the parsers are built with different arguments (2.5 and
    // 0).
    if (fix && (fix->latitude != snapshot.fix->latitude || fix->longitude != snapshot.fix->longitude ||
                fix->dateTimeUtc != snapshot.fix->dateTimeUtc))
        return "fix parsers disagree on the position";
    if (fix)
        if (auto problem = checkReading(*fix, now); !problem.empty()) return problem;
    // Nothing is fed in between, so only the clock has moved. Five seconds is past the 4 s a fix
    // may be kept.
    const auto later = whole.snapshot(now + 5);
    if (auto problem = checkSnapshot(later, now + 5); !problem.empty()) return problem;
    if (later.fix) return "fix older than 4 s kept";
    return {};
}

}  // namespace norv::test::nmea

// The abort is what makes libFuzzer record the input as a failure, so the message is printed
// first. Input that keeps the rules returns 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = norv::test::nmea::checkNmeaInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "NMEA fuzz check failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
