/*
 * Builds one current GPS fix out of a stream of NMEA sentences. Bytes go through the framer, each
 * sentence is split and dispatched by type, and position sentences replace, extend or clear the
 * fix. GST and GSA sentences only add accuracy data, which is held until it can be matched with a
 * position. Callers supply the time with every call, and it decides whether the fix is still
 * current.
 */
#include "Devices/NmeaFixParser.h"

#include "Devices/NmeaFields.h"

#include <cmath>

namespace pole {

namespace {

enum class Kind { Gga, Gns, Rmc, Pubx };

// Skips the two-letter talker: "GPGGA" gives "GGA". The address must have at least two characters,
// or substr throws; callers pass five-character ones.
std::string_view sentenceType(std::string_view address) { return address.substr(2, 3); }

// Two time texts name the same instant when they parse to equal numbers or
// both fail to parse.
bool sameTimeText(std::string_view a, std::string_view b) {
    // Compares numbers, so "120000" and "120000.00" match although their texts differ.
    const auto first = nmea::parseDoubleField(a);
    const auto second = nmea::parseDoubleField(b);
    return first.has_value() == second.has_value() && (!first || *first == *second);
}

std::optional<std::int32_t> gnsQuality(std::string_view modes) {
    // The order decides when several systems report different modes: "AR" gives 4 because R is
    // looked up before A. "NN" matches nothing and gives no quality.
    static constexpr std::pair<char, std::int32_t> ranking[] = {{'R', 4}, {'F', 5}, {'P', 3}, {'D', 2}, {'A', 1}};
    for (const auto& [letter, quality] : ranking)
        if (modes.find(letter) != std::string_view::npos) return quality;
    return std::nullopt;
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> choices) {
    for (const auto choice : choices)
        if (value == choice) return true;
    return false;
}

}  // namespace

NmeaFixParser::NmeaFixParser(double uereMeters) : uereMeters_(uereMeters) {}

void NmeaFixParser::feed(std::string_view bytes, std::int64_t now) {
    framer_.feed(bytes, [&](std::string_view sentence) { handleSentence(sentence, now); });
}

std::optional<GpsReading> NmeaFixParser::currentFix(std::int64_t now) const {
    if (!hasCurrentFix(now)) return std::nullopt;
    return fix_;
}

bool NmeaFixParser::hasCurrentFix(std::int64_t now) const {
    // Age counts from when the sentence was fed, not from the time it carries. A clock set back
    // before that moment also leaves no current fix.
    return fix_ && now >= fixSecond_ && now - fixSecond_ <= 4;
}

void NmeaFixParser::handleSentence(std::string_view sentence, std::int64_t now) {
    nmea::splitSentence(sentence, fields_);
    handleFields(fields_, now);
}

void NmeaFixParser::handleFields(const std::vector<std::string_view>& fields, std::int64_t now) {
    if (fields.empty()) return;
    const bool pubx = fields.size() >= 11 && fields[0] == "PUBX" && fields[1] == "00";
    if (!pubx && fields[0].size() != 5) return;
    // Set before the type is looked at, so a sentence that is not used for the fix counts as well.
    sawValidSentence_ = true;

    const std::string_view type = pubx ? std::string_view() : sentenceType(fields[0]);
    if (type == "GST") {
        if (fields.size() >= 8) handleGst(fields, now);
    } else if (type == "GSA") {
        if (fields.size() >= 18) handleGsa(fields, now);
    } else if (pubx || type == "GGA" || type == "GNS" || type == "RMC") {
        // Ten fields cover index 9, the highest that handlePosition reads without a size check of
        // its own.
        if (fields.size() >= 10) handlePosition(fields, now);
    }
}

void NmeaFixParser::handleGst(const std::vector<std::string_view>& fields, std::int64_t now) {
    const auto time = nmea::parseUtcTime(fields[1], {}, now);
    const auto sigmaLatitude = nmea::parseDoubleField(fields[6]);
    const auto sigmaLongitude = nmea::parseDoubleField(fields[7]);
    if (!time || !sigmaLatitude || !sigmaLongitude || *sigmaLatitude < 0 || *sigmaLongitude < 0) return;
    // Combines both deviations into one distance: 3 and 4 give 5.
    const double accuracy = std::hypot(*sigmaLatitude, *sigmaLongitude);
    if (!std::isfinite(accuracy)) return;
    gstTimeText_ = fields[1];
    gstTimestamp_ = timestampText(*time);
    gstAccuracy_ = accuracy;
    // Covers a GST that arrives after its position; handlePosition makes the same call for one
    // that came before.
    deriveAccuracy();
}

void NmeaFixParser::handleGsa(const std::vector<std::string_view>& fields, std::int64_t now) {
    const auto hdop = nmea::parseDoubleField(fields[16]);
    // Kept only while there is a current fix it can belong to; any other GSA discards the earlier
    // value.
    if (hasCurrentFix(now) && (fields[2] == "2" || fields[2] == "3") && hdop && *hdop > 0)
        gsaHdop_ = hdop;
    else
        gsaHdop_.reset();
}

void NmeaFixParser::handlePosition(const std::vector<std::string_view>& fields, std::int64_t now) {
    const std::size_t n = fields.size();
    const Kind kind = fields[0] == "PUBX"                 ? Kind::Pubx
                      : sentenceType(fields[0]) == "GGA" ? Kind::Gga
                      : sentenceType(fields[0]) == "GNS" ? Kind::Gns
                                                          : Kind::Rmc;
    // Taken out and cleared at once, so a GSA value serves at most the next position sentence,
    // even if that one is rejected.
    const std::optional<double> gsaHdop = gsaHdop_;
    gsaHdop_.reset();

    std::optional<std::int32_t> quality;
    if (kind == Kind::Gga) quality = nmea::parseIntField(fields[6]);
    if (kind == Kind::Gns) quality = gnsQuality(fields[6]);

    bool rejected = false;
    switch (kind) {
    case Kind::Pubx: rejected = !isOneOf(fields[8], {"G2", "G3", "D2", "D3"}); break;
    case Kind::Gga:
    case Kind::Gns: rejected = !quality || *quality < 1 || *quality > 5; break;
    case Kind::Rmc:
        rejected = fields[2] != "A" ||
                   (n >= 13 && !fields[12].empty() && !isOneOf(fields[12], {"A", "D", "R", "F", "P"}));
        break;
    }
    // A receiver saying it has no valid position ends the fix immediately, without waiting for the
    // 4 seconds to pass.
    if (rejected) {
        fix_.reset();
        return;
    }

    const bool rmcOrPubx = kind == Kind::Rmc || kind == Kind::Pubx;
    // RMC and PUBX carry one more field ahead of the latitude than GGA and GNS do.
    const std::size_t latitudeAt = rmcOrPubx ? 3 : 2;
    const std::string_view timeText = fields[kind == Kind::Pubx ? 2 : 1];
    const auto latitude = nmea::parseCoordinate(fields[latitudeAt], fields[latitudeAt + 1], true);
    const auto longitude = nmea::parseCoordinate(fields[latitudeAt + 2], fields[latitudeAt + 3], false);
    // Only RMC supplies a date; the other kinds get the day nearest to `now`.
    const auto time = nmea::parseUtcTime(timeText, kind == Kind::Rmc ? fields[9] : std::string_view(), now);
    if (!latitude || !longitude || !time) {
        fix_.reset();
        return;
    }

    GpsReading reading;
    reading.latitude = *latitude;
    reading.longitude = *longitude;
    reading.dateTimeUtc = timestampText(*time);
    reading.positionSource = positionSource_;

    const GpsReading* held = hasCurrentFix(now) ? &*fix_ : nullptr;
    // Sentences of the same instant and place add to the held reading. Starting afresh would let
    // an RMC wipe out the quality and satellite count of the GGA before it. The GSA value only
    // fills a gap here, and for a new instant it is dropped.
    if (held && sameTimeText(timeText, fixTimeText_) && reading.dateTimeUtc == held->dateTimeUtc &&
        std::abs(reading.latitude - held->latitude) < 1e-5 && std::abs(reading.longitude - held->longitude) < 1e-5) {
        reading = *held;
        if (!reading.hdop) reading.hdop = gsaHdop;
    }

    if (kind == Kind::Gga || kind == Kind::Gns) {
        reading.fixQuality = quality;
        if (const auto used = nmea::parseIntInRange(fields[7], 0, 99)) reading.satellitesUsed = used;
        if (const auto hdop = nmea::parseDoubleField(fields[8]); hdop && *hdop > 0) reading.hdop = hdop;
    } else if (kind == Kind::Pubx) {
        if (const auto accuracy = nmea::parseDoubleField(fields[9]); accuracy && *accuracy >= 0) {
            reading.horizontalAccuracy = accuracy;
            reading.accuracyMethod = static_cast<std::int32_t>(GpsAccuracyMethod::ReceiverReported);
        }
        if (n > 15)
            if (const auto hdop = nmea::parseDoubleField(fields[15]); hdop && *hdop > 0) reading.hdop = hdop;
        if (n > 18)
            if (const auto used = nmea::parseIntInRange(fields[18], 0, 99)) reading.satellitesUsed = used;
    }

    fixTimeText_ = timeText;
    fix_ = std::move(reading);
    fixSecond_ = now;
    deriveAccuracy();
}

// The sentences of one epoch mostly carry the same second.
const std::string& NmeaFixParser::timestampText(std::int64_t second) {
    // Formats only when the second changes. The reference returned shows the new text after the
    // next change, so callers copy it.
    if (stampSecond_ != second) {
        stampText_ = formatUtcTimestamp(second);
        stampSecond_ = second;
    }
    return stampText_;
}

// Ranks the sources of accuracy: the receiver's own figure is never replaced, a matching GST comes
// next, and an estimate from HDOP is the last resort.
void NmeaFixParser::deriveAccuracy() {
    if (!fix_ || fix_->accuracyMethod == static_cast<std::int32_t>(GpsAccuracyMethod::ReceiverReported)) return;
    // The timestamp holds whole seconds only, so the time texts are compared too: 120000.00 and
    // 120000.50 are different epochs.
    if (gstAccuracy_ && gstTimestamp_ == fix_->dateTimeUtc && sameTimeText(gstTimeText_, fixTimeText_)) {
        fix_->horizontalAccuracy = gstAccuracy_;
        fix_->accuracyMethod = static_cast<std::int32_t>(GpsAccuracyMethod::GstErrorEllipse);
        return;
    }
    // An accuracy carried over from the held reading stays, so an estimate is not recomputed
    // within an epoch, though a GST may still replace it above.
    if (fix_->accuracyMethod) return;
    if (std::isfinite(uereMeters_) && uereMeters_ > 0 && fix_->hdop) {
        // For example 5 m of range error at an HDOP of 1.2 gives 6 m.
        const double accuracy = uereMeters_ * *fix_->hdop;
        if (!std::isfinite(accuracy)) return;
        fix_->horizontalAccuracy = accuracy;
        fix_->accuracyMethod = static_cast<std::int32_t>(GpsAccuracyMethod::EstimatedFromHdop);
    }
}

}  // namespace pole
