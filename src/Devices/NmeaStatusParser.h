#pragma once

#include "Devices/GpsSnapshot.h"
#include "Devices/NmeaFixParser.h"
#include "Devices/NmeaSentence.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Collects satellites in view (GSV), satellites used and dilutions of
// precision (GSA), speed and course (RMC) and altitude (GGA) beside the fix
// of an embedded NmeaFixParser, and merges them into a GpsSnapshot. One
// thread only; never throws on input.
class NmeaStatusParser {
public:
    explicit NmeaStatusParser(double uereMeters);

    void feed(std::string_view bytes, std::int64_t now);

    // Satellites and used flags reported within 15 s of `now`, and the fix
    // when at most 4 s old.
    GpsSnapshot snapshot(std::int64_t now) const;

private:
    struct SatelliteGroup {
        std::string talker;
        std::vector<GpsSatellite> satellites;  // by id as text
        std::int64_t second = 0;
    };
    struct UsedSet {
        std::string talker;
        std::vector<std::string> ids;
        std::int64_t second = 0;
    };
    // The satellites a snapshot lists, kept until a GSV or GSA changes them
    // or a group or set comes into or out of the report window.
    struct MergedSatellites {
        std::vector<GpsSatellite> satellites;
        std::uint64_t recentGroups = 0;  // bit i: the i-th group is recent
        std::uint32_t recentSets = 0;    // bit i: the i-th used set is recent
        bool valid = false;
    };

    void handleFields(const std::vector<std::string_view>& fields, std::int64_t now);
    void handleGsv(const std::vector<std::string_view>& fields, std::string_view talker, std::int64_t now);
    void handleGsa(const std::vector<std::string_view>& fields, std::string_view talker, std::int64_t now);
    void handleRmc(const std::vector<std::string_view>& fields);
    void handleGga(const std::vector<std::string_view>& fields);
    const std::vector<GpsSatellite>& satellitesInView(std::int64_t now) const;
    void mergeSatellites(std::uint64_t recentGroups, std::uint32_t recentSets) const;
    void mergeTalker(std::span<const SatelliteGroup* const> groups, std::uint32_t recentSets) const;

    std::map<std::string, SatelliteGroup> groups_;  // by talker + ":" + signal id
    std::map<std::string, UsedSet> usedSets_;       // by talker + ":" + system id
    NmeaFixParser fixParser_;
    GpsSnapshot status_;  // everything but the fix and the satellites
    nmea::SentenceFramer framer_;
    std::vector<std::string_view> fields_;  // of the sentence being handled
    mutable MergedSatellites merged_;
};

}  // namespace pole
