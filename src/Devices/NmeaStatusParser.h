#pragma once

#include "Devices/GpsSnapshot.h"
#include "Devices/NmeaFixParser.h"
#include "Devices/NmeaSentence.h"

#include <cstdint>
#include <map>
#include <set>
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
    void handleSentence(std::string_view sentence, std::int64_t now);

    // Satellites and used flags reported within 15 s of `now`, and the fix
    // when at most 4 s old.
    GpsSnapshot snapshot(std::int64_t now) const;

    std::size_t pendingLength() const { return framer_.pendingLength(); }

private:
    struct SatelliteGroup {
        std::map<std::string, GpsSatellite> satellites;  // by id
        std::int64_t second = 0;
    };
    struct UsedSet {
        std::set<std::string> ids;
        std::int64_t second = 0;
    };

    void handleFields(const std::vector<std::string_view>& fields, std::int64_t now);
    void handleGsv(const std::vector<std::string_view>& fields, std::string_view talker, std::int64_t now);
    void handleGsa(const std::vector<std::string_view>& fields, std::string_view talker, std::int64_t now);
    void handleRmc(const std::vector<std::string_view>& fields);
    void handleGga(const std::vector<std::string_view>& fields);

    std::map<std::string, SatelliteGroup> groups_;  // by talker + ":" + signal id
    std::map<std::string, UsedSet> usedSets_;       // by talker + ":" + system id
    NmeaFixParser fixParser_;
    GpsSnapshot status_;  // everything but the fix and the satellites
    nmea::SentenceFramer framer_;
    std::vector<std::string_view> fields_;  // of the sentence being handled
};

}  // namespace pole
