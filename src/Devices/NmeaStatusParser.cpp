/*
 * Keeps a running picture of the receiver from its sentences: satellites by talker and signal, the
 * satellites used, and a few status values. Each framed sentence is split once, given to the
 * embedded fix parser and then dispatched here by its type. GSV and GSA data is stamped with the
 * time it came and marks the merged satellite list stale. A snapshot copies the status, adds the
 * fix and takes the satellites from that cached list, which is rebuilt when it is stale or when an
 * entry has entered or left the report window.
 */
#include "Devices/NmeaStatusParser.h"

#include "Devices/NmeaFields.h"

#include <algorithm>
#include <array>
#include <limits>

namespace pole {

namespace {

// Map keys contain text taken from sentences, so these limits bound the number of entries whatever
// arrives. maxGroups and maxUsedSets also size the fixed arrays used in merging.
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

// An entry exactly 15 s old still counts, and so does one stamped later than `now`, as the
// difference is then negative.
bool isRecent(std::int64_t second, std::int64_t now) { return now - second <= reportWindowSeconds; }

// A satellite without a signal value ranks below one that reports 0.
int snrRank(const GpsSatellite& satellite) { return satellite.snr.value_or(-1); }

// Bit i set when the i-th entry of `entries` was reported within the window.
template <typename Mask, typename Entries>
Mask recentMask(const Entries& entries, std::int64_t now) {
    // Bits follow the map's key order, and the merge functions walk the same maps in the same
    // order to find their entries. With stamps 100, 90 and 80 and `now` at 100, the ages are 0, 10
    // and 20, so the mask is 3.
    Mask mask = 0;
    Mask bit = 1;
    for (const auto& [key, entry] : entries) {
        if (isRecent(entry.second, now)) mask |= bit;
        bit <<= 1;
    }
    return mask;
}

static_assert(maxGroups <= 64 && maxUsedSets <= 32, "a recency mask holds one bit per group or set");

}  // namespace

NmeaStatusParser::NmeaStatusParser(double uereMeters) : fixParser_(uereMeters) {}

// The fix parser sees the same sentences as this parser, so both take them
// from one framer and one split.
void NmeaStatusParser::feed(std::string_view bytes, std::int64_t now) {
    framer_.feed(bytes, [&](std::string_view sentence) {
        // The result can be ignored because a failed split leaves no fields, which handleFields
        // counts as a bad sentence. The views point into the framer's buffer, so the handlers
        // below copy what they keep.
        nmea::splitSentence(sentence, fields_);
        fixParser_.handleFields(fields_, now);
        handleFields(fields_, now);
    });
}

void NmeaStatusParser::handleFields(const std::vector<std::string_view>& fields, std::int64_t now) {
    if (fields.empty()) {
        countOne(status_.badSentences);
        return;
    }
    countOne(status_.validSentences);
    // An address of another length, such as "PUBX", counts as valid but has no talker and type to
    // dispatch on.
    if (fields[0].size() != 5) return;
    const std::string_view talker = fields[0].substr(0, 2);
    const std::string_view type = fields[0].substr(2);
    const std::size_t n = fields.size();
    // The minimum counts include the address and cover the highest fixed index each handler reads
    // without checking: handleGga reads field 10, so it needs 11 fields.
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
    // Address, count, number and total make 4 fields and each satellite adds 4, so one field left
    // over is the signal id. Four satellites give 20 fields without it and 21 with it, and 21 % 4
    // is 1.
    if (n % 4 == 1) key += fields[n - 1];
    auto found = groups_.find(key);
    if (found == groups_.end()) {
        // Groups are not erased, so once the map is full a new key is dropped while known ones go
        // on being updated.
        if (groups_.size() >= maxGroups) return;
        found = groups_.emplace(std::move(key), SatelliteGroup{std::string(talker), {}, 0}).first;
    }
    SatelliteGroup& group = found->second;
    auto& satellites = group.satellites;
    // The first sentence of a sequence starts the list afresh; the later ones add to it.
    if (*number == 1) satellites.clear();
    group.second = now;
    merged_.valid = false;

    // Only complete sets of four are read. With 21 fields the last start is 16, as 20 + 3 is past
    // the end, so the signal id is not taken for a satellite.
    for (std::size_t first = 4; first + 3 < n; first += 4) {
        std::string id = nmea::satelliteId(fields[first]);
        if (id.empty()) continue;
        // Inserting at the lower bound keeps the list sorted with each id once, which mergeTalker
        // relies on.
        const auto at = std::lower_bound(satellites.begin(), satellites.end(), id,
                                         [](const GpsSatellite& held, const std::string& id) { return held.id < id; });
        const bool known = at != satellites.end() && at->id == id;
        // A full list still accepts new values for a satellite it already holds.
        if (satellites.size() >= maxSatellitesPerGroup && !known) continue;
        GpsSatellite satellite{std::move(id),
                               std::string(talker),
                               nmea::parseIntInRange(fields[first + 1], 0, 90),
                               nmea::parseIntInRange(fields[first + 2], 0, 359),
                               nmea::parseIntInRange(fields[first + 3], 0, 99),
                               false};
        if (known)
            *at = std::move(satellite);
        else
            satellites.insert(at, std::move(satellite));
    }
}

void NmeaStatusParser::handleGsa(const std::vector<std::string_view>& fields, std::string_view talker,
                                 std::int64_t now) {
    // A mode that does not parse leaves the earlier status standing.
    if (const auto mode = nmea::parseIntInRange(fields[2], 1, 3))
        status_.fixStatus = *mode == 3 ? "3D" : *mode == 2 ? "2D" : "No fix";

    std::string key(talker);
    key += ':';
    // The system id is an optional 19th field; without it the key ends at the colon.
    if (fields.size() >= 19) key += fields[18];
    auto found = usedSets_.find(key);
    if (found == usedSets_.end()) {
        if (usedSets_.size() >= maxUsedSets) return;
        found = usedSets_.emplace(std::move(key), UsedSet{std::string(talker), {}, 0}).first;
    }
    UsedSet& set = found->second;
    set.ids.clear();
    set.second = now;
    merged_.valid = false;
    for (std::size_t i = 3; i <= 14; ++i)
        if (std::string id = nmea::satelliteId(fields[i]); !id.empty()) set.ids.push_back(std::move(id));

    status_.pdop = nmea::parseDoubleInRange(fields[15], 0, 999);
    status_.hdop = nmea::parseDoubleInRange(fields[16], 0, 999);
    // The vertical value comes from here alone, while hdop is also written by handleGga, so the
    // later sentence sets it.
    status_.vdop = nmea::parseDoubleInRange(fields[17], 0, 999);
}

void NmeaStatusParser::handleRmc(const std::vector<std::string_view>& fields) {
    // Any status but "A" clears speed and course, so that values from before the loss of the fix
    // are not shown as current. With "A", 10 knots become 18.52 km/h and fixStatus is left alone.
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
    // A nonzero quality replaces only "Unavailable", so that the more exact "2D" or "3D" from a
    // GSA is kept.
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
    // The values in status_ carry no time stamp: they are the last ones received, whatever their
    // age. Only the fix and the satellites depend on `now`.
    GpsSnapshot result = status_;
    result.fix = fixParser_.currentFix(now);
    result.satellites = satellitesInView(now);
    return result;
}

const std::vector<GpsSatellite>& NmeaStatusParser::satellitesInView(std::int64_t now) const {
    const auto recentGroups = recentMask<std::uint64_t>(groups_, now);
    const auto recentSets = recentMask<std::uint32_t>(usedSets_, now);
    // Time alone can change the list, since a group passing the 15 s limit flips its bit without a
    // new sentence. The rebuild writes a mutable member, so this const path is still bound to the
    // one thread.
    if (!merged_.valid || merged_.recentGroups != recentGroups || merged_.recentSets != recentSets)
        mergeSatellites(recentGroups, recentSets);
    return merged_.satellites;
}

// The satellites of the recent groups by talker, then id as text, at most
// maxSnapshotSatellites. Keys of one talker are next to each other.
void NmeaStatusParser::mergeSatellites(std::uint64_t recentGroups, std::uint32_t recentSets) const {
    merged_.satellites.clear();
    std::array<const SatelliteGroup*, maxGroups> talkerGroups{};
    std::size_t count = 0;
    std::size_t index = 0;
    for (const auto& [key, group] : groups_) {
        // The index advances for skipped groups too, or the later bits would be matched with the
        // wrong groups.
        if (((recentGroups >> index++) & 1) == 0) continue;
        if (count > 0 && talkerGroups[0]->talker != group.talker) {
            mergeTalker(std::span(talkerGroups.data(), count), recentSets);
            count = 0;
        }
        talkerGroups[count++] = &group;
    }
    if (count > 0) mergeTalker(std::span(talkerGroups.data(), count), recentSets);
    merged_.recentGroups = recentGroups;
    merged_.recentSets = recentSets;
    merged_.valid = true;
}

// Each satellite of one talker's groups once: of those reporting an id, the
// first with the strongest signal; used when a recent set of the talker
// lists it.
void NmeaStatusParser::mergeTalker(std::span<const SatelliteGroup* const> groups, std::uint32_t recentSets) const {
    // Needs at least one group, which both calls ensure by checking the count.
    const std::string& talker = groups.front()->talker;
    std::array<const UsedSet*, maxUsedSets> talkerSets{};
    std::size_t setCount = 0;
    std::size_t index = 0;
    for (const auto& [key, set] : usedSets_)
        if (((recentSets >> index++) & 1) != 0 && set.talker == talker) talkerSets[setCount++] = &set;

    std::array<std::size_t, maxGroups> next{};  // per group, its first satellite not yet taken
    auto& merged = merged_.satellites;
    // Merges the sorted lists by taking the smallest id at the front of any group. Lists of "02",
    // "05" and "05", "07" give "02", then the stronger "05", then "07".
    while (merged.size() < maxSnapshotSatellites) {
        const GpsSatellite* chosen = nullptr;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (next[g] == groups[g]->satellites.size()) continue;
            const GpsSatellite& candidate = groups[g]->satellites[next[g]];
            // The strict comparison of signals lets the earlier group win a tie.
            if (!chosen || candidate.id < chosen->id ||
                (candidate.id == chosen->id && snrRank(candidate) > snrRank(*chosen)))
                chosen = &candidate;
        }
        if (!chosen) return;
        GpsSatellite& satellite = merged.emplace_back(*chosen);
        // Every group showing this id moves on, or the same satellite would be listed again in the
        // next round.
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (next[g] < groups[g]->satellites.size() && groups[g]->satellites[next[g]].id == satellite.id) ++next[g];
        satellite.used = std::any_of(talkerSets.begin(), talkerSets.begin() + setCount, [&](const UsedSet* set) {
            return std::find(set->ids.begin(), set->ids.end(), satellite.id) != set->ids.end();
        });
    }
}

}  // namespace pole
