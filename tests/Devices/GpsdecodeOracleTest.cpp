// gpsd's decoder, an independent NMEA implementation, reads the same
// captures: both must agree on position, fix mode and time at every epoch.
#include "NmeaCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <sstream>

namespace {

using namespace norv::test;
using namespace norv::test::nmea;

// Translates our status into gpsd's mode numbers: 1 for no fix, 2 for 2D, 3 for 3D. A fix with any
// other status gives 0.
int fixMode(const pole::GpsSnapshot& snapshot) {
    if (!snapshot.fix) return 1;
    if (snapshot.fixStatus == "3D") return 3;
    if (snapshot.fixStatus == "2D") return 2;
    return 0;
}

class GpsdecodeOracle : public testing::TestWithParam<const char*> {};

TEST_P(GpsdecodeOracle, AgreesOnPositionModeAndTime) {
    // A missing gpsdecode fails the test instead of skipping it, so the comparison cannot drop out
    // unnoticed.
    ASSERT_EQ(runCommand("command -v gpsdecode >/dev/null").exitCode, 0) << "gpsdecode (gpsd-clients) is not installed";
    const TempDir folder;
    // Twelve seconds back leaves room for the captures' 8 to 10 one-second epochs to end before
    // now.
    const std::int64_t start = nowSeconds() - 12;
    const std::string capture = restamp(readCapture(GetParam()), start);
    writeFile(folder / "capture.nmea", capture);
    const auto decoded = runCommand("gpsdecode -j < " + shellQuote((folder / "capture.nmea").string()));
    ASSERT_EQ(decoded.exitCode, 0);

    std::map<std::int64_t, pole::GpsSnapshot> ours;
    std::int64_t firstFix = -1;
    // Accuracy is not compared here, so the UERE is passed as 0.
    for (const auto& epoch : replay(capture, 0)) {
        ours[epoch.second] = epoch.snapshot;
        if (firstFix < 0 && epoch.snapshot.fix) firstFix = epoch.second;
    }
    ASSERT_GE(firstFix, 0);

    std::set<std::int64_t> confirmed;
    std::istringstream lines(decoded.output);
    for (std::string line; std::getline(lines, line);) {
        const auto report = nlohmann::json::parse(line);
        // Only dated position reports can be matched to an epoch; the other JSON objects are
        // passed over.
        if (report.value("class", "") != "TPV" || !report.contains("time")) continue;
        // gpsd keeps fractions of a second; the fix holds whole seconds.
        const std::string time = report["time"].get<std::string>().substr(0, 19) + "Z";
        // Finds the epoch by its formatted time: "2024-02-29T10:00:00.000Z" is first cut to
        // "2024-02-29T10:00:00Z". If no epoch matches, -1 stays and the test stops.
        std::int64_t second = -1;
        for (const auto& [at, snapshot] : ours)
            if (pole::formatUtcTimestamp(at) == time) second = at;
        ASSERT_GE(second, 0) << "gpsd reports an epoch we did not see: " << line;
        const auto& snapshot = ours[second];
        EXPECT_EQ(report.value("mode", 0), fixMode(snapshot)) << time;
        if (snapshot.fix) {
            EXPECT_EQ(snapshot.fix->dateTimeUtc, time);
            EXPECT_NEAR(report.value("lat", 0.0), snapshot.fix->latitude, 1e-9) << time;
            EXPECT_NEAR(report.value("lon", 0.0), snapshot.fix->longitude, 1e-9) << time;
        } else {
            EXPECT_FALSE(report.contains("lat")) << time;
        }
        confirmed.insert(second);
    }
    // gpsd learns the receiver's reporting cycle, so it dates its reports
    // only from the epoch after the first fix on.
    for (const auto& [second, snapshot] : ours)
        if (second > firstFix) {
            EXPECT_TRUE(confirmed.contains(second)) << pole::formatUtcTimestamp(second);
        }
}

INSTANTIATE_TEST_SUITE_P(Captures, GpsdecodeOracle,
                         testing::Values("gps-only.nmea", "multi-gnss.nmea", "position-message.nmea",
                                         "dual-frequency-rtk.nmea"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "gps-only.nmea" becomes "gpsonly".
                             name = name.substr(0, name.find('.'));
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
