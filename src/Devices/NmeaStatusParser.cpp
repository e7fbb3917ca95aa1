#include "Devices/NmeaStatusParser.h"

#include "Devices/NmeaFields.h"

#include <limits>

namespace pole {

namespace {

constexpr std::size_t maxGroups = 64;
constexpr std::size_t maxSatellitesPerGroup = 128;
constexpr std::size_t maxUsedSets = 32;
constexpr std::size_t maxSnapshotSatellites = 128;
constexpr std::int64_t reportWindowSeconds = 15;
constexpr double kmhPerKnot = 1.852;

// Counters stop at their largest value instead of wrapping after weeks of
// input at high rates.
void countOne(std::int32_t& counter) {
    if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

bool isRecent(std::int64_t second, std::int64_t now) { return now - second <= reportWindowSeconds; }

int snrRank(const GpsSatellite& satellite) { return satellite.snr.value_or(-1); }

}  // namespace

NmeaStatusParser::NmeaStatusParser(double uereMeters) : fixParser_(uereMeters) {}

// The fix parser sees the same sentences as this parser, so both take them
// from one framer and one split.
void NmeaStatusParser::feed(std::string_view bytes, std::int64_t now) {
    framer_.feed(bytes, [&](std::string_view sentence) {
        nmea::splitSentence(sentence, fields_);
        fixParser_.handleFields(fields_, now);
        handleFields(fields_, now);
    });
}

void NmeaStatusParser::handleSentence(std::string_view sentence, std::int64_t now) {
    nmea::splitSentence(sentence, fields_);
    handleFields(fields_, now);
}

void NmeaStatusParser::handleFields(const std::vector<std::string_view>& fields, std::int64_t now) {
    if (fields.empty()) {
        countOne(status_.badSentences);
        return;
    }
    countOne(status_.validSentences);
    if (fields[0].size() != 5) return;
    const std::string_view talker = fields[0].substr(0, 2);
    const std::string_view type = fields[0].substr(2);
    const std::size_t n = fields.size();
    if (type == "GSV" && n >= 4)
        handleGsv(fields, talker, now);
    else if (type == "GSA" && n >= 18)
        handleGsa(fields, talker, now);
    else if (type == "RMC" && n >= 10)
        handleRmc(fields);
    else if (type == "GGA" && n >= 11)
        handleGga(fields);
}

void NmeaStatusParser::handleGsv(const std::vector<std::string_view>& fields, std::string_view talker,
                                 std::int64_t now) {
    const auto count = nmea::parseIntInRange(fields[1], 1, 32);
    const auto number = nmea::parseIntInRange(fields[2], 1, 32);
    if (!count || !number || *number > *count) return;

    const std::size_t n = fields.size();
    std::string key(talker);
    key += ':';
    if (n % 4 == 1) key += fields[n - 1];
    auto found = groups_.find(key);
    if (found == groups_.end()) {
        if (groups_.size() >= maxGroups) return;
        found = groups_.emplace(std::move(key), SatelliteGroup{}).first;
    }
    SatelliteGroup& group = found->second;
    if (*number == 1) group.satellites.clear();
    group.second = now;

    for (std::size_t first = 4; first + 3 < n; first += 4) {
        std::string id = nmea::satelliteId(fields[first]);
        if (id.empty()) continue;
        if (group.satellites.size() >= maxSatellitesPerGroup && !group.satellites.contains(id)) continue;
        GpsSatellite satellite{id,
                               std::string(talker),
                               nmea::parseIntInRange(fields[first + 1], 0, 90),
                               nmea::parseIntInRange(fields[first + 2], 0, 359),
                               nmea::parseIntInRange(fields[first + 3], 0, 99),
                               false};
        group.satellites.insert_or_assign(std::move(id), std::move(satellite));
    }
}

void NmeaStatusParser::handleGsa(const std::vector<std::string_view>& fields, std::string_view talker,
                                 std::int64_t now) {
    if (const auto mode = nmea::parseIntInRange(fields[2], 1, 3))
        status_.fixStatus = *mode == 3 ? "3D" : *mode == 2 ? "2D" : "No fix";

    std::string key(talker);
    key += ':';
    if (fields.size() >= 19) key += fields[18];
    auto found = usedSets_.find(key);
    if (found == usedSets_.end()) {
        if (usedSets_.size() >= maxUsedSets) return;
        found = usedSets_.emplace(std::move(key), UsedSet{}).first;
    }
    UsedSet& set = found->second;
    set.ids.clear();
    set.second = now;
    for (std::size_t i = 3; i <= 14; ++i)
        if (std::string id = nmea::satelliteId(fields[i]); !id.empty()) set.ids.insert(std::move(id));

    status_.pdop = nmea::parseDoubleInRange(fields[15], 0, 999);
    status_.hdop = nmea::parseDoubleInRange(fields[16], 0, 999);
    status_.vdop = nmea::parseDoubleInRange(fields[17], 0, 999);
}

void NmeaStatusParser::handleRmc(const std::vector<std::string_view>& fields) {
    if (fields[2] == "A") {
        const auto knots = nmea::parseDoubleInRange(fields[7], 0, 10000);
        status_.speedKmh = knots ? std::optional(*knots * kmhPerKnot) : std::nullopt;
        status_.courseDegrees = nmea::parseDoubleInRange(fields[8], 0, 360);
    } else {
        status_.speedKmh.reset();
        status_.courseDegrees.reset();
        status_.fixStatus = "No fix";
    }
}

void NmeaStatusParser::handleGga(const std::vector<std::string_view>& fields) {
    if (const auto quality = nmea::parseIntInRange(fields[6], 0, 8)) {
        if (*quality == 0)
            status_.fixStatus = "No fix";
        else if (status_.fixStatus == "Unavailable")
            status_.fixStatus = "Fix available";
    }
    status_.hdop = nmea::parseDoubleInRange(fields[8], 0, 999);
    status_.altitudeMeters =
        fields[10] == "M" ? nmea::parseDoubleInRange(fields[9], -20000, 100000) : std::nullopt;
}

GpsSnapshot NmeaStatusParser::snapshot(std::int64_t now) const {
    GpsSnapshot result = status_;
    result.fix = fixParser_.currentFix(now);

    std::map<std::string, GpsSatellite> collected;  // by talker + ":" + id
    for (const auto& [key, group] : groups_) {
        if (!isRecent(group.second, now)) continue;
        for (const auto& [id, satellite] : group.satellites) {
            auto [entry, added] = collected.try_emplace(satellite.talker + ":" + id, satellite);
            if (!added && snrRank(satellite) > snrRank(entry->second)) entry->second = satellite;
        }
    }
    for (auto& [key, satellite] : collected) {
        const std::string prefix = satellite.talker + ":";
        for (const auto& [setKey, set] : usedSets_) {
            if (isRecent(set.second, now) && setKey.starts_with(prefix) && set.ids.contains(satellite.id)) {
                satellite.used = true;
                break;
            }
        }
        if (result.satellites.size() >= maxSnapshotSatellites) break;
        result.satellites.push_back(std::move(satellite));
    }
    return result;
}

}  // namespace pole
