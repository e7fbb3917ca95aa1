/*
 * Checks how NmeaStatusParser turns fed NMEA text into snapshots of satellites, fix state, motion,
 * DOPs and sentence counts. Small builders make GSV, GSA, GGA and RMC sentences, a test feeds them
 * with a time of its choice, and the snapshot is asked for at a time that may differ. Ageing is
 * therefore tested by adding seconds to now, without waiting. Where one parser serves several
 * steps, their order matters, because a report acts on the state that earlier ones left.
 */
#include "Devices/NmeaStatusParser.h"
#include "NmeaCapture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using norv::test::nmea::now;
using norv::test::nmea::sentence;
using norv::test::nmea::timeField;
using pole::GpsSatellite;
using pole::NmeaStatusParser;

// Values of one satellite block in a GSV message. The SNR is text so that a test can leave the
// field empty.
struct Sat {
    int id;
    int elevation;
    int azimuth;
    std::string snr;
};

// One GSV message; `signal` is appended as the last field when not empty.
std::string gsv(std::string_view talker, int count, int number, const std::vector<Sat>& sats,
                std::string_view signal = "") {
    // The total takes the other messages as full: the third of three messages with one satellite
    // in it says 1 + 4 * 2 = 09.
    std::string body = fmt::format("{}GSV,{},{},{:02}", talker, count, number, sats.size() + 4 * (count - 1));
    // Padding adds leading zeros, so id 2 at azimuth 45 is sent as 02 and 045, while the snapshots
    // are expected to show 2 and 45.
    for (const auto& s : sats) body += fmt::format(",{:02},{:02},{:03},{}", s.id, s.elevation, s.azimuth, s.snr);
    if (!signal.empty()) body += fmt::format(",{}", signal);
    return sentence(body);
}

// Builds a GSA sentence from the fix mode, the ids in use and the DOPs, which are one string in
// the order PDOP, HDOP, VDOP. A system id is added as the last field when not empty.
std::string gsa(std::string_view talker, int mode, const std::vector<int>& used, std::string_view system = "",
                std::string_view dops = "1.9,1.0,1.6") {
    std::string body = fmt::format("{}GSA,A,{}", talker, mode);
    // The DOPs are found by their position after twelve id slots, so an unused slot must still add
    // its comma.
    for (std::size_t i = 0; i < 12; ++i) body += i < used.size() ? fmt::format(",{:02}", used[i]) : ",";
    body += fmt::format(",{}", dops);
    if (!system.empty()) body += fmt::format(",{}", system);
    return sentence(body);
}

// Altitude and unit are one argument with the comma inside, so a test can change either field:
// "545.4,F" keeps the number and swaps the unit.
std::string gga(std::string_view quality, std::string_view altitude = "545.4,M", std::string_view hdop = "0.9") {
    return sentence(fmt::format("GPGGA,{},4807.038,N,01131.000,E,{},08,{},{},46.9,M,,", timeField(now), quality, hdop,
                                altitude));
}

// Speed is in knots. Speed and course are text so that a test can send them empty or out of range.
std::string rmc(std::string_view status, std::string_view speed = "10", std::string_view course = "84.4") {
    return sentence(
        fmt::format("GPRMC,{},{},4807.038,N,01131.000,E,{},{},290224,,,A", timeField(now), status, speed, course));
}

// Shortens a snapshot to talker plus id, with "*" for a satellite in use, such as "GP2*". The
// order is kept, so comparing the result also checks the sorting.
std::vector<std::string> ids(const pole::GpsSnapshot& snapshot) {
    std::vector<std::string> result;
    for (const auto& s : snapshot.satellites) result.push_back(s.talker + s.id + (s.used ? "*" : ""));
    return result;
}

// Each talker has its own group, so the GL message adds to the GP satellites and does not replace
// them.
TEST(NmeaStatusParser, SatellitesOfSeveralTalkersInOneList) {
    NmeaStatusParser parser(0);
    parser.feed(gsv("GP", 1, 1, {{2, 40, 120, "41"}, {10, 20, 45, "35"}, {31, 5, 300, ""}}), now);
    parser.feed(gsv("GL", 1, 1, {{65, 30, 10, "28"}, {72, 60, 200, "39"}}), now);
    const auto snapshot = parser.snapshot(now);
    // The order is by talker, then by id as text, which puts "10" before "2".
    EXPECT_EQ(ids(snapshot), (std::vector<std::string>{"GL65", "GL72", "GP10", "GP2", "GP31"}));
    EXPECT_EQ(snapshot.satellites[2], (GpsSatellite{"10", "GP", 20, 45, 35, false}));
    EXPECT_EQ(snapshot.satellites[4], (GpsSatellite{"31", "GP", 5, 300, std::nullopt, false}));
}

// The same satellites arrive under signal ids 1 and 8, which form separate groups. The snapshot
// shows each satellite once, with elevation, azimuth and SNR all taken from the same block:
// satellite 6 has 47 against 40, so 46 and 121 come along with it.
TEST(NmeaStatusParser, SignalGroupsMergeByStrongerSignal) {
    NmeaStatusParser parser(0);
    parser.feed(gsv("GP", 1, 1, {{6, 45, 120, "40"}, {11, 30, 60, "39"}, {24, 20, 200, ""}}, "1"), now);
    parser.feed(gsv("GP", 1, 1, {{6, 46, 121, "47"}, {11, 31, 61, "39"}, {24, 21, 201, "30"}}, "8"), now);
    const auto satellites = parser.snapshot(now).satellites;
    ASSERT_EQ(satellites.size(), 3u);
    EXPECT_EQ(satellites[0], (GpsSatellite{"11", "GP", 30, 60, 39, false})) << "equal SNR: the first met stays";
    EXPECT_EQ(satellites[1], (GpsSatellite{"24", "GP", 21, 201, 30, false})) << "an empty SNR counts as -1";
    EXPECT_EQ(satellites[2], (GpsSatellite{"6", "GP", 46, 121, 47, false}));
}

// A group is emptied as soon as its message 1 arrives, not when the series is complete. Satellites
// 1 and 3 are gone after the first of three messages, and messages 2 and 3 then only add to the
// group.
TEST(NmeaStatusParser, MessageOneStartsTheGroupAgain) {
    NmeaStatusParser parser(0);
    parser.feed(gsv("GP", 1, 1, {{1, 10, 10, "30"}, {3, 10, 10, "30"}}), now);
    parser.feed(gsv("GP", 3, 1, {{5, 1, 1, "20"}, {7, 1, 1, "20"}, {8, 1, 1, "20"}, {9, 1, 1, "20"}}), now);
    EXPECT_EQ(ids(parser.snapshot(now)), (std::vector<std::string>{"GP5", "GP7", "GP8", "GP9"}));
    parser.feed(gsv("GP", 3, 2, {{12, 1, 1, "20"}, {13, 1, 1, "20"}, {14, 1, 1, "20"}, {15, 1, 1, "20"}}), now);
    parser.feed(gsv("GP", 3, 3, {{17, 1, 1, "20"}}), now);
    // The three messages bring 4 + 4 + 1 satellites.
    EXPECT_EQ(parser.snapshot(now).satellites.size(), 9u);
}

TEST(NmeaStatusParser, GsvThatIsRefusedOrPartlyRead) {
    const std::string refused[] = {
        gsv("GP", 2, 3, {{1, 10, 10, "30"}}),   // number above count
        gsv("GP", 0, 0, {{1, 10, 10, "30"}}),
        gsv("GP", 33, 1, {{1, 10, 10, "30"}}),
        sentence("GPGSV,1,1"),
        sentence("GPGSV,x,1,01,01,10,010,30"),
    };
    for (const auto& line : refused) {
        // A new parser for each line keeps one line's result from hiding another's.
        NmeaStatusParser parser(0);
        parser.feed(line, now);
        EXPECT_TRUE(parser.snapshot(now).satellites.empty()) << line;
    }
    NmeaStatusParser parser(0);
    // The four blocks are id 00, id 07, an empty one and id 008, and the last field is the signal
    // id. Id 00 counts as no id. Satellite 7 stays but loses its values, as elevation 91, azimuth
    // 360 and SNR 100 are out of range, and satellite 8 loses its elevation of -1.
    parser.feed(sentence("GPGSV,1,1,04,00,10,010,30,07,91,360,100,,,,,008,-1,,,1"), now);
    const auto satellites = parser.snapshot(now).satellites;
    ASSERT_EQ(satellites.size(), 2u) << "blocks without an id are skipped";
    EXPECT_EQ(satellites[0], (GpsSatellite{"7", "GP", std::nullopt, std::nullopt, std::nullopt, false}));
    EXPECT_EQ(satellites[1], (GpsSatellite{"8", "GP", std::nullopt, std::nullopt, std::nullopt, false}));
}

// A used id counts only for satellites of the talker that sent the GSA, since the same number can
// belong to satellites of different systems.
TEST(NmeaStatusParser, UsedFlagsComeFromGsaOfTheSameTalker) {
    NmeaStatusParser parser(0);
    parser.feed(gsv("GP", 1, 1, {{2, 40, 120, "41"}, {5, 20, 45, "35"}}), now);
    parser.feed(gsv("GL", 1, 1, {{65, 30, 10, "28"}}), now);
    // The ids match satellites in view, but the talker GN matches neither GP nor GL, so nothing is
    // marked, even with a system id in the sentence.
    parser.feed(gsa("GN", 3, {2, 5, 65}, "1"), now);
    EXPECT_EQ(ids(parser.snapshot(now)), (std::vector<std::string>{"GL65", "GP2", "GP5"}));
    parser.feed(gsa("GP", 3, {5}), now);
    parser.feed(gsa("GL", 3, {65}, "2"), now);
    EXPECT_EQ(ids(parser.snapshot(now)), (std::vector<std::string>{"GL65*", "GP2", "GP5*"}));
    // A set is replaced by its next GSA.
    parser.feed(gsa("GP", 3, {2}), now);
    EXPECT_EQ(ids(parser.snapshot(now)), (std::vector<std::string>{"GL65*", "GP2*", "GP5"}));
}

// Groups and used sets age separately, each from the time it was fed. An age of exactly 15 seconds
// still counts and 16 does not.
TEST(NmeaStatusParser, ReportsOlderThanFifteenSecondsDropOut) {
    NmeaStatusParser parser(0);
    parser.feed(gsv("GP", 1, 1, {{2, 40, 120, "41"}}), now);
    parser.feed(gsa("GP", 3, {2}), now);
    parser.feed(gsv("GL", 1, 1, {{65, 30, 10, "28"}}), now + 10);
    parser.feed(gsa("GL", 3, {65}), now + 10);
    EXPECT_EQ(ids(parser.snapshot(now + 15)), (std::vector<std::string>{"GL65*", "GP2*"}));
    // The GP reports are 16 seconds old here and the GL reports 6.
    EXPECT_EQ(ids(parser.snapshot(now + 16)), (std::vector<std::string>{"GL65*"}));
    EXPECT_EQ(ids(parser.snapshot(now - 30)), (std::vector<std::string>{"GL65*", "GP2*"})) << "future reports count";
    // A used set that drops out no longer marks satellites refreshed since.
    parser.feed(gsv("GP", 1, 1, {{2, 40, 120, "41"}}), now + 20);
    // The GP group is new again, but its used set dates from now and is 20 seconds old, so GP2
    // loses its mark. The GL reports are 10 seconds old and keep theirs.
    EXPECT_EQ(ids(parser.snapshot(now + 20)), (std::vector<std::string>{"GL65*", "GP2"}));
}

// Taking a snapshot must not remove anything from the parser, because a later call may ask for an
// earlier time.
TEST(NmeaStatusParser, EachSnapshotShowsTheReportWindowAtItsOwnTime) {
    NmeaStatusParser parser(0);
    parser.feed(gsv("GP", 1, 1, {{2, 40, 120, "41"}, {5, 20, 45, "35"}}), now);
    parser.feed(gsa("GP", 3, {2}), now);
    parser.feed(gsv("GL", 1, 1, {{65, 30, 10, "28"}}), now + 3);
    parser.feed(gsa("GL", 3, {65}, "2"), now + 3);
    // Renews the GP group but not its used set. The set therefore ends after now + 15 and the
    // group after now + 25, while both GL reports, fed at now + 3, last until now + 18.
    parser.feed(gsv("GP", 1, 1, {{2, 40, 120, "41"}, {5, 20, 45, "35"}}), now + 10);
    // Snapshots in this order with nothing fed between them.
    const std::pair<std::int64_t, std::vector<std::string>> steps[] = {
        {now + 3, {"GL65*", "GP2*", "GP5"}},
        {now + 15, {"GL65*", "GP2*", "GP5"}},
        {now + 16, {"GL65*", "GP2", "GP5"}},  // the GP set is out, its group is not
        {now + 18, {"GL65*", "GP2", "GP5"}},
        {now + 19, {"GP2", "GP5"}},
        {now + 26, {}},
        {now, {"GL65*", "GP2*", "GP5"}},
        {now + 16, {"GL65*", "GP2", "GP5"}},
    };
    // The last two steps go back in time after the empty result at now + 26, so they fail if an
    // earlier call dropped reports or if a stored result is returned again.
    for (const auto& [time, expected] : steps) EXPECT_EQ(ids(parser.snapshot(time)), expected) << time - now;
}

// Feeds the same bytes whole, cut in two at every position and one at a time. All ways must give
// equal snapshots, because a serial read can end anywhere in a sentence.
TEST(NmeaStatusParser, ReadBoundariesChangeNothing) {
    constexpr std::size_t limit = pole::nmea::SentenceFramer::maxLength;
    // A checksum-valid TXT sentence of `length` characters from "$" to the checksum.
    auto txt = [](std::size_t length) {
        const std::string head = "GPTXT,01,01,02,";
        // The 4 stands for "$", "*" and the two checksum digits that sentence() puts around the
        // text. The head has 15 characters, so a length of 50 takes 31 fillers.
        return sentence(head + std::string(length - head.size() - 4, 'x'));
    };
    std::string lowerCase = gga("2");
    // Takes the text between "$" and "*" out of the finished sentence and builds it again with the
    // flag for lower case set.
    lowerCase = sentence(lowerCase.substr(1, lowerCase.find('*') - 1), true);
    std::string badChecksum = gga("1");
    // Flips the lowest bit of the second checksum digit, so 7 becomes 6. The sentence keeps its
    // length and form, and only the checksum is wrong.
    badChecksum[badChecksum.find('*') + 2] ^= 1;
    // `rest` ends what the bytes leave unfinished.
    const std::string gsaRest = gsa("GP", 3, {2, 5, 15}).substr(std::string_view("$GPGSA,A,3").size());
    struct Case {
        std::string name;
        std::string bytes;
        int validSentences;
        std::string rest;
        int validAfterRest;
    };
    // The first case has five good sentences. In the second the one over the limit is not counted,
    // which leaves three. In the third only the lower-case GGA and the RMC count at first, since
    // "$GPGGA,1" is cut off by the next "$", and the GSA becomes the third once its rest arrives.
    const Case cases[] = {
        {"an epoch",
         gsv("GP", 2, 1, {{2, 40, 120, "41"}, {5, 20, 45, "35"}, {12, 8, 300, ""}, {15, 61, 10, "44"}}) +
             gsv("GP", 2, 2, {{29, 33, 200, "38"}}) + gsa("GP", 3, {2, 5, 15}) + gga("1") + rmc("A"),
         5, "\r\n", 5},
        {"lines at and over the length limit", txt(limit - 1) + txt(limit) + txt(limit + 1) + gga("1"), 3, "\r\n", 3},
        {"noise, bad checksums and a sentence not yet ended",
         "\xb5\x62\x01\x07" + badChecksum + "$GPGGA,1" + lowerCase + "\r\r\n" + rmc("A") + "$GPGSA,A,3", 2, gsaRest, 3},
    };
    for (const auto& c : cases) {
        NmeaStatusParser whole(2.5);
        whole.feed(c.bytes, now);
        const auto expected = whole.snapshot(now);
        EXPECT_EQ(expected.validSentences, c.validSentences) << c.name;
        ASSERT_TRUE(expected.fix) << c.name;
        // The copy must take the unfinished sentence along with the results, or the rest of the
        // GSA would not complete it and the count would stay at 2.
        NmeaStatusParser wholeEnded = whole;
        wholeEnded.feed(c.rest, now);
        const auto ended = wholeEnded.snapshot(now);
        EXPECT_EQ(ended.validSentences, c.validAfterRest) << c.name;

        // Both ends are included, so the first or the second part is empty once.
        for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
            NmeaStatusParser parser(2.5);
            parser.feed(std::string_view(c.bytes).substr(0, split), now);
            parser.feed(std::string_view(c.bytes).substr(split), now);
            // Snapshots are compared as a whole, so the count of bad sentences must not depend on
            // the split either.
            EXPECT_EQ(parser.snapshot(now), expected) << c.name << ", split at " << split;
            parser.feed(c.rest, now);
            EXPECT_EQ(parser.snapshot(now), ended) << c.name << ", split at " << split << ", then its end";
        }
        NmeaStatusParser byteByByte(2.5);
        for (const char byte : c.bytes) byteByByte.feed(std::string_view(&byte, 1), now);
        EXPECT_EQ(byteByByte.snapshot(now), expected) << c.name << ", a byte at a time";
    }
}

// The steps build on one another in a single parser. GGA quality gives a status only until a GSA
// or a loss of fix has set one. After "No fix", neither a good GGA nor an RMC with status A brings
// the fix back, only a GSA with mode 2 or 3.
TEST(NmeaStatusParser, FixStatusTransitions) {
    struct Step {
        std::string line;
        std::string status;
    };
    const Step steps[] = {
        {sentence("GPTXT,01,01,02,ANTSTATUS=OK"), "Unavailable"},
        {gga("1"), "Fix available"},
        {gsa("GP", 3, {1, 2, 3, 4}), "3D"},
        {gga("1"), "3D"},
        {rmc("V"), "No fix"},
        {gga("2"), "No fix"},
        {gsa("GN", 2, {1, 2, 3}), "2D"},
        {gga("0"), "No fix"},
        {gga("6"), "No fix"},
        {gsa("GP", 1, {}), "No fix"},
        {gga("9"), "No fix"},
        {gsa("GP", 4, {}), "No fix"},
        {rmc("A"), "No fix"},
        {gsa("GP", 3, {}), "3D"},
    };
    NmeaStatusParser parser(0);
    for (const auto& step : steps) {
        parser.feed(step.line, now);
        EXPECT_EQ(parser.snapshot(now).fixStatus, step.status) << step.line;
    }
}

TEST(NmeaStatusParser, SpeedCourseAltitudeAndDops) {
    NmeaStatusParser parser(0);
    parser.feed(rmc("A"), now);
    auto snapshot = parser.snapshot(now);
    // 10 knots times 1.852 gives 18.52 km/h. The product may be off in the last digits, hence the
    // tolerance.
    EXPECT_NEAR(*snapshot.speedKmh, 18.52, 1e-12);
    EXPECT_EQ(snapshot.courseDegrees, 84.4);

    // Speed and course are judged separately: a refused speed of 10001 leaves the course of 360 in
    // place, and a refused course of 361 leaves the speed of 0. Status V clears both.
    const std::pair<std::string, std::pair<std::optional<double>, std::optional<double>>> rmcCases[] = {
        {rmc("A", "10001", "360"), {std::nullopt, 360.0}},
        {rmc("A", "0", "361"), {0.0, std::nullopt}},
        {rmc("A", "", ""), {std::nullopt, std::nullopt}},
        {rmc("V"), {std::nullopt, std::nullopt}},
    };
    for (const auto& [line, expected] : rmcCases) {
        // Sets both values first, so an empty result shows that the line under test cleared them.
        parser.feed(rmc("A"), now);
        parser.feed(line, now);
        snapshot = parser.snapshot(now);
        EXPECT_EQ(snapshot.speedKmh, expected.first) << line;
        EXPECT_EQ(snapshot.courseDegrees, expected.second) << line;
    }

    // An altitude needs the unit M and a value in range: -20000 is kept and 100001 is not.
    const std::pair<std::string, std::optional<double>> altitudes[] = {
        {gga("1", "545.4,M"), 545.4}, {gga("1", "545.4,F"), std::nullopt}, {gga("1", "-20000,M"), -20000.0},
        {gga("1", "100001,M"), std::nullopt}, {gga("1", ",M"), std::nullopt}, {gga("0", ",,"), std::nullopt}};
    for (const auto& [line, expected] : altitudes) {
        parser.feed(gga("1"), now);
        parser.feed(line, now);
        EXPECT_EQ(parser.snapshot(now).altitudeMeters, expected) << line;
    }

    // HDOP from whichever of GSA and GGA came last; DOPs within 0-999.
    parser.feed(gsa("GP", 3, {1}, "", "2.5,1.3,2.1"), now);
    snapshot = parser.snapshot(now);
    EXPECT_EQ(snapshot.pdop, 2.5);
    EXPECT_EQ(snapshot.hdop, 1.3);
    EXPECT_EQ(snapshot.vdop, 2.1);
    parser.feed(gga("1", "545.4,M", "0.9"), now);
    EXPECT_EQ(parser.snapshot(now).hdop, 0.9);
    // A DOP that is out of range or empty clears the old value: 1000 removes the HDOP of 0.9 and
    // the empty field the VDOP of 2.1.
    parser.feed(gsa("GP", 3, {1}, "", "99.99,1000,"), now);
    snapshot = parser.snapshot(now);
    EXPECT_EQ(snapshot.pdop, 99.99);
    EXPECT_EQ(snapshot.hdop, std::nullopt);
    EXPECT_EQ(snapshot.vdop, std::nullopt);
    parser.feed(gga("1", "545.4,M", "x"), now);
    EXPECT_EQ(parser.snapshot(now).hdop, std::nullopt);
}

TEST(NmeaStatusParser, CountsSentences) {
    NmeaStatusParser parser(0);
    const auto before = parser.snapshot(now);
    parser.feed(gga("1"), now);
    const auto good = parser.snapshot(now);
    EXPECT_EQ(good.validSentences, 1);

    // A GGA without "*" and checksum changes nothing but the bad count.
    std::string unchecked = gga("0", ",,", "");
    // Removes "*" and both checksum digits but leaves the line end, so the sentence is complete
    // and only unchecked. Had it been read, its quality 0 would have changed the status.
    unchecked.erase(unchecked.find('*'), 3);
    parser.feed(unchecked, now);
    auto after = parser.snapshot(now);
    EXPECT_EQ(after.badSentences, 1);
    // Evens out the one field that may differ, so the comparison covers everything else.
    after.badSentences = 0;
    EXPECT_EQ(after, good);

    parser.feed(sentence("PUBX,41,1,0007,0003,4800,0"), now);  // valid, not read
    // The letters of GPGGA give checksum 56 and those of GPTXT give 4F, so both sentences are bad
    // and raise the count from 1 to 3. The lone "$" and the line without one are not counted.
    parser.feed("$GPGGA*57\r\n$\r\ngarbage\r\n$GPTXT*00\n", now);
    after = parser.snapshot(now);
    EXPECT_EQ(after.validSentences, 2);
    EXPECT_EQ(after.badSentences, 3);
    EXPECT_NE(before, after);
}

TEST(NmeaStatusParser, SnapshotCarriesTheCurrentFix) {
    NmeaStatusParser parser(2.5);
    parser.feed(gga("1"), now);
    const auto fix = parser.snapshot(now).fix;
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->fixQuality, 1);
    // The accuracy is the constructor's argument times HDOP: 2.5 * 0.9 = 2.25.
    EXPECT_DOUBLE_EQ(*fix->horizontalAccuracy, 2.25);
    EXPECT_TRUE(parser.snapshot(now + 4).fix);
    // The fix ends after less than five seconds, much sooner than the 15 seconds given to
    // satellite reports.
    EXPECT_FALSE(parser.snapshot(now + 5).fix);
}

TEST(NmeaStatusParser, LimitsOfGroupsSetsAndSatellites) {
    NmeaStatusParser parser(0);
    // 64 groups: talker "GP" with signal ids 0-63; the 65th is ignored.
    for (int signal = 0; signal <= 64; ++signal)
        parser.feed(gsv("GP", 1, 1, {{signal + 1, 10, 10, "30"}}, std::to_string(signal)), now);
    auto satellites = parser.snapshot(now).satellites;
    EXPECT_EQ(satellites.size(), 64u);
    // Ids run one ahead of the signal ids, so id 65 belongs to the group that came too late.
    EXPECT_EQ(std::count_if(satellites.begin(), satellites.end(), [](const auto& s) { return s.id == "65"; }), 0);

    // 128 satellites per group: ids 1-128 in 32 messages, then a new id is
    // skipped and a known one still updated.
    NmeaStatusParser full(0);
    for (int message = 1; message <= 33; ++message) {
        std::vector<Sat> sats;
        for (int i = 0; i < 4; ++i) sats.push_back({(message - 1) * 4 + i + 1, 10, 10, "30"});
        // Message 33 carries ids 129 to 132 but is sent as number 32, because a count above 32
        // would be refused before the satellite limit is reached. Only message 1 empties a group,
        // so sending 32 again just adds to it.
        full.feed(gsv("GA", 32, std::min(message, 32), sats), now);
    }
    full.feed(gsv("GA", 32, 32, {{1, 50, 50, "50"}}), now);
    satellites = full.snapshot(now).satellites;
    ASSERT_EQ(satellites.size(), 128u);
    EXPECT_EQ(std::count_if(satellites.begin(), satellites.end(), [](const auto& s) { return s.id == "129"; }), 0);
    EXPECT_EQ(satellites.front(), (GpsSatellite{"1", "GA", 50, 50, 50, false}));

    // At most 128 in a snapshot: two talkers of 100 each.
    NmeaStatusParser many(0);
    // GB sorts before GP and has only 100 satellites, so the cut at 128 falls among the GP ones
    // and the last entry must be one of them.
    for (const char* talker : {"GB", "GP"})
        for (int message = 1; message <= 25; ++message) {
            std::vector<Sat> sats;
            for (int i = 0; i < 4; ++i) sats.push_back({(message - 1) * 4 + i + 1, 10, 10, "30"});
            many.feed(gsv(talker, 25, message, sats), now);
        }
    satellites = many.snapshot(now).satellites;
    ASSERT_EQ(satellites.size(), 128u);
    EXPECT_EQ(satellites.back().talker, "GP");

    // 32 GSA sets: the 33rd key changes neither used flags nor DOPs.
    NmeaStatusParser sets(0);
    sets.feed(gsv("GP", 1, 1, {{7, 10, 10, "30"}}), now);
    // Sets are kept by talker and system id together, so one talker fills all 32 places with
    // system ids 0 to 31.
    for (int system = 0; system < 32; ++system) sets.feed(gsa("GP", 3, {1}, std::to_string(system)), now);
    sets.feed(gsa("GP", 2, {7}, "99", "5.0,4.0,3.0"), now);
    const auto snapshot = sets.snapshot(now);
    // Satellite 7 is named only in the refused set, and HDOP keeps the 1.0 of the earlier ones.
    EXPECT_FALSE(snapshot.satellites.front().used);
    EXPECT_EQ(snapshot.hdop, 1.0);
    EXPECT_EQ(snapshot.fixStatus, "2D") << "the mode is read before the limit";
}

}  // namespace
