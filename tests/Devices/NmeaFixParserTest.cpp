/*
 * Feeds sentences to the parser and checks the single fix it holds. Bytes go in through feed
 * together with the time of receipt; currentFix then gives the fix, or nothing once it is refused
 * or too old. Position sentences of one epoch merge into one fix, while a later epoch starts a new
 * one without the old quality or HDOP. GST and GSA sentences only contribute accuracy and HDOP to
 * position sentences. Both times are explicit, so sentence time and clock can be moved apart.
 */
#include "Devices/NmeaFixParser.h"
#include "NmeaCapture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using norv::test::nmea::dateField;
using norv::test::nmea::now;
using norv::test::nmea::sentence;
using norv::test::nmea::timeField;
using pole::NmeaFixParser;

// The builders below share one position, 48.1173 N and 11.51667 E, so that sentences of the same
// second count as one epoch and can merge. A test that needs another position writes its sentence
// out.
std::string gga(std::int64_t t, std::string_view quality = "1", std::string_view talker = "GP",
                std::string_view satellites = "08", std::string_view hdop = "0.8") {
    return sentence(fmt::format("{}GGA,{},4807.038,N,01131.000,E,{},{},{},545.4,M,46.9,M,,", talker, timeField(t),
                                quality, satellites, hdop));
}

// The tail follows the empty magnetic variation and starts with the comma that closes its
// direction field. ",A" therefore gives mode A, "," an empty mode, and "" a sentence that ends
// before the mode field.
std::string rmc(std::int64_t t, std::string_view status = "A", std::string_view tail = ",A",
                std::string_view talker = "GP") {
    return sentence(fmt::format("{}RMC,{},{},4807.038,N,01131.000,E,0.02,,{},,{}", talker, timeField(t), status,
                                dateField(t), tail));
}

std::string gns(std::int64_t t, std::string_view modes) {
    return sentence(
        fmt::format("GNGNS,{},4807.038,N,01131.000,E,{},12,0.9,545.4,46.9,,,V", timeField(t), modes));
}

// The accuracy argument is the receiver's own horizontal figure. The HDOP of 1.21 and the 7
// satellites sit further back in the sentence and are what the tests expect to read from it.
std::string pubx(std::int64_t t, std::string_view status = "G3", std::string_view accuracy = "3.2") {
    return sentence(fmt::format("PUBX,00,{},4807.038,N,01131.000,E,590.1,{},{},4.1,0.04,0.0,0.01,,1.21,1.72,1.05,7,0,0",
                                timeField(t), status, accuracy));
}

// The fraction can be set apart from the second, because a GST is matched on its full time and not
// only on the whole second.
std::string gst(std::int64_t t, std::string_view sigmaLatitude = "0.3", std::string_view sigmaLongitude = "0.4",
                std::string_view fraction = ".00") {
    return sentence(fmt::format("GPGST,{},1.1,,,,{},{},0.9", timeField(t, fraction), sigmaLatitude, sigmaLongitude));
}

// Five satellite ids and seven empty slots fill the twelve places of a GSA, which puts the HDOP in
// the field after the PDOP of 2.5.
std::string gsa(std::string_view mode, std::string_view hdop) {
    return sentence(fmt::format("GPGSA,A,{},04,05,09,12,24,,,,,,,,2.5,{},2.1", mode, hdop));
}

// Throws when there is no fix, so a test fails with a message instead of reading an empty
// optional. The reference points at one static that the next call overwrites, for whichever parser
// it is made. Copy the result if it has to outlast another call.
const pole::GpsReading& fixOf(const NmeaFixParser& parser, std::int64_t at = now) {
    static std::optional<pole::GpsReading> last;
    last = parser.currentFix(at);
    if (!last) throw std::runtime_error("no current fix");
    return *last;
}

// The UERE passed to the constructor scales HDOP into an accuracy. With 0 the HDOP is still
// reported but no accuracy follows from it.
TEST(NmeaFixParser, GgaSetsTheFix) {
    NmeaFixParser parser(0);
    EXPECT_FALSE(parser.currentFix(now));
    parser.feed(gga(now), now);
    const auto& fix = fixOf(parser);
    EXPECT_NEAR(fix.latitude, 48.1173, 1e-12);
    EXPECT_NEAR(fix.longitude, 11.0 + 31.0 / 60, 1e-12);
    EXPECT_EQ(fix.dateTimeUtc, "2024-02-29T10:00:00Z");
    EXPECT_EQ(fix.positionSource, 1);
    EXPECT_EQ(fix.fixQuality, 1);
    EXPECT_EQ(fix.satellitesUsed, 8);
    EXPECT_EQ(fix.hdop, 0.8);
    EXPECT_EQ(fix.horizontalAccuracy, std::nullopt);  // UERE 0: no estimate
    EXPECT_EQ(fix.accuracyMethod, std::nullopt);
    EXPECT_EQ(fix.sourceDetail, "");
    EXPECT_TRUE(parser.sawValidSentence());
}

TEST(NmeaFixParser, BrokenSentencesLeaveTheFixAlone) {
    // Each would clear the fix if it were accepted.
    const std::string body = fmt::format("GPGGA,{},,,,,0,03,,,M,,M,,", timeField(now));
    // The slicing relies on the sentence ending in two checksum digits, CR and LF, which makes the
    // digits the two characters that start four from the end.
    const std::string good = sentence(body);
    const std::string checksum = good.substr(good.size() - 4, 2);
    // The checksum depends on the time in the body. If it held digits only, lower-casing it would
    // change nothing and the last part of this test would prove nothing.
    ASSERT_NE(checksum.find_first_of("ABCDEF"), std::string::npos) << "the case test needs a letter";
    const std::string head = "$" + body + "*";
    // In turn: a wrong checksum, chosen so that it cannot happen to be the right one, then one
    // digit, three digits, no checksum at all, and a sentence cut off in the middle.
    const std::string broken[] = {
        head + (checksum == "00" ? "01" : "00") + "\r\n",
        head + checksum.substr(0, 1) + "\r\n",
        head + checksum + "0\r\n",
        "$" + body + "\r\n",
        "$" + body.substr(0, 20) + "\r\n",
    };
    for (const auto& line : broken) {
        NmeaFixParser parser(0);
        parser.feed(gga(now), now);
        parser.feed(line, now);
        EXPECT_TRUE(parser.currentFix(now)) << line;
    }
    NmeaFixParser parser(0);
    parser.feed(gga(now), now);
    std::string lower = good;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only the last four characters come from the lower-case copy. The body has to stay as it is,
    // since the checksum is taken over its exact characters. The fix disappears because this
    // sentence, with quality 0, is accepted.
    parser.feed(good.substr(0, good.size() - 4) + lower.substr(lower.size() - 4), now);
    EXPECT_FALSE(parser.currentFix(now)) << "a lower-case checksum is accepted";
}

// Qualities 1 to 5 are taken as they stand. Anything else, including 6 to 8 and an empty field,
// refuses the position.
TEST(NmeaFixParser, GgaQualityRules) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"0", {}}, {"6", {}}, {"7", {}}, {"8", {}}, {"", {}}, {"x", {}}};
    for (const auto& [quality, expected] : cases) {
        NmeaFixParser parser(0);
        // The RMC leaves a fix without a quality. An accepted GGA then has to add its own, and a
        // refused one has to remove the fix rather than be skipped.
        parser.feed(rmc(now), now);
        parser.feed(gga(now, quality), now);
        const auto fix = parser.currentFix(now);
        ASSERT_EQ(fix.has_value(), expected.has_value()) << quality;
        if (fix) {
            EXPECT_EQ(fix->fixQuality, expected);
        }
    }
}

// The field has one letter for each satellite system, and the best one decides, with N passed
// over. Best is not the highest number: "FR" gives 4, not 5, while "PF" gives 5 and "AD" gives 2.
// If no letter is usable, the position is refused.
TEST(NmeaFixParser, GnsModeIndicatorRules) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"AN", 1},  {"NR", 4},   {"NN", {}}, {"A", 1},   {"D", 2},    {"P", 3},  {"R", 4},  {"F", 5},
        {"AAN", 1}, {"DDNN", 2}, {"FR", 4},  {"PF", 5},  {"AD", 2},   {"NNNNNA", 1}, {"E", {}}, {"", {}},
        {"M", {}},  {"S", {}}};
    for (const auto& [modes, expected] : cases) {
        NmeaFixParser parser(0);
        parser.feed(gga(now), now);
        parser.feed(gns(now + 1, modes), now + 1);
        const auto fix = parser.currentFix(now + 1);
        ASSERT_EQ(fix.has_value(), expected.has_value()) << modes;
        if (fix) {
            EXPECT_EQ(fix->fixQuality, expected) << modes;
            EXPECT_EQ(fix->satellitesUsed, 12);
            EXPECT_EQ(fix->hdop, 0.9);
        }
    }
}

// Status must be A, and a mode, if there is one, must be a single accepted capital letter.
TEST(NmeaFixParser, RmcStatusAndModeRules) {
    struct Case {
        std::string line;
        bool accepted;
    };
    const Case cases[] = {
        {rmc(now), true},
        {rmc(now, "V"), false},
        {rmc(now, "A", ",N"), false},
        {rmc(now, "A", ",E"), false},
        {rmc(now, "A", ",AA"), false},
        {rmc(now, "A", ",a"), false},
        {rmc(now, "A", ",D"), true},
        {rmc(now, "A", ",R"), true},
        {rmc(now, "A", ",F"), true},
        {rmc(now, "A", ",P"), true},
        {rmc(now, "A", ","), true},      // empty mode
        {rmc(now, "A", ",A,V"), true},   // NMEA 4.10 navigational status
        {rmc(now, "A", ""), true},        // old form without a mode field
        {sentence(fmt::format("GPRMC,{},A,4807.038,N,01131.000,E,0.02,,{}", timeField(now), dateField(now))), true},
        {sentence(fmt::format("GPRMC,{},A,4807.038,N,01131.000,E,,,{},,", timeField(now), dateField(now - 86400))),
         false},  // yesterday's date
    };
    for (const auto& c : cases) {
        NmeaFixParser parser(0);
        // A fix one second old would still be current at the time checked below. Its absence
        // therefore shows that the refused RMC cleared it, and did not just go unused.
        parser.feed(gga(now - 1), now - 1);
        parser.feed(c.line, now);
        EXPECT_EQ(parser.currentFix(now).has_value(), c.accepted) << c.line;
        if (c.accepted) {
            EXPECT_EQ(fixOf(parser).fixQuality, std::nullopt) << "a new epoch without GGA";
        }
    }
}

// Only G2, G3, D2 and D3 among these statuses carry a position, and their case matters. Accuracy
// method 1 stands for the receiver's own figure, which wins over the estimate of 2.5 x 1.21 =
// 3.025 that this UERE would allow.
TEST(NmeaFixParser, PositionMessageRules) {
    const std::pair<const char*, bool> statuses[] = {{"G3", true},  {"G2", true},  {"D3", true}, {"D2", true},
                                                     {"NF", false}, {"DR", false}, {"TT", false}, {"RK", false},
                                                     {"g3", false}, {"", false}};
    for (const auto& [status, accepted] : statuses) {
        NmeaFixParser parser(2.5);
        parser.feed(gga(now - 1), now - 1);
        parser.feed(pubx(now, status), now);
        ASSERT_EQ(parser.currentFix(now).has_value(), accepted) << status;
        if (!accepted) continue;
        const auto& fix = fixOf(parser);
        EXPECT_EQ(fix.horizontalAccuracy, 3.2);
        EXPECT_EQ(fix.accuracyMethod, 1);
        EXPECT_EQ(fix.hdop, 1.21);
        EXPECT_EQ(fix.satellitesUsed, 7);
        EXPECT_EQ(fix.fixQuality, std::nullopt);
    }

    // A negative or missing accuracy leaves the estimate to the other rules.
    for (const char* accuracy : {"-1", "", "x"}) {
        NmeaFixParser parser(2.5);
        parser.feed(pubx(now, "G3", accuracy), now);
        EXPECT_EQ(fixOf(parser).accuracyMethod, 3) << accuracy;
        EXPECT_DOUBLE_EQ(*fixOf(parser).horizontalAccuracy, 2.5 * 1.21) << accuracy;
    }

    // Other PUBX messages and a "00" with too few fields are no NMEA at all.
    NmeaFixParser parser(0);
    parser.feed(sentence("PUBX,41,1,0007,0003,4800,0"), now);
    parser.feed(sentence(fmt::format("PUBX,00,{},4807.038,N,01131.000,E,590.1,G3,3.2", timeField(now))), now);
    EXPECT_FALSE(parser.sawValidSentence());
    EXPECT_FALSE(parser.currentFix(now));
}

// This flag is about the link and not about the position: a text message, a GGA without fields and
// a PUBX report of no fix all set it. The checksum must be right, and the address must have its
// full form: "GPGGAX" and "GPGG" are refused.
TEST(NmeaFixParser, SawValidSentence) {
    const std::pair<std::string, bool> cases[] = {
        {sentence("GPTXT,01,01,02,ANTSTATUS=OK"), true},
        {sentence("GPGGA"), true},
        {sentence("GNGSV,1,1,00,0"), true},
        {pubx(now, "NF"), true},
        {sentence("PUBX,41,1,0007,0003,4800,0"), false},
        {sentence("GPGGAX,1"), false},
        {sentence("GPGG,1"), false},
        {"$GPTXT,01,01,02,ANTSTATUS=OK*3C\r\n", false},
        {"$GPTXT,01,01,02,ANTSTATUS=OK\r\n", false},
        {"\xb5\x62\x01\x07\x5c\x00 garbage at the wrong baud rate \xff\xfe\r\n", false},
    };
    for (const auto& [line, expected] : cases) {
        NmeaFixParser parser(0);
        parser.feed(line, now);
        EXPECT_EQ(parser.sawValidSentence(), expected) << line;
    }
}

// A position sentence that is complete but unusable means the receiver has no good position now,
// so the older fix must not live on. One with too few fields says nothing either way and is
// ignored.
TEST(NmeaFixParser, RefusedPositionsClearTheFix) {
    const std::string refused[] = {
        sentence(fmt::format("GPGGA,{},4807.038,E,01131.000,E,1,08,0.8,545.4,M,46.9,M,,", timeField(now))),
        sentence(fmt::format("GPGGA,{},4860.000,N,01131.000,E,1,08,0.8,545.4,M,46.9,M,,", timeField(now))),
        sentence(fmt::format("GPGGA,{},4807.038,N,18100.000,E,1,08,0.8,545.4,M,46.9,M,,", timeField(now))),
        sentence(fmt::format("GPGGA,{},,,,,1,08,0.8,545.4,M,46.9,M,,", timeField(now))),
        sentence("GPGGA,,4807.038,N,01131.000,E,1,08,0.8,545.4,M,46.9,M,,"),
        gga(now - 301),
        gga(now + 61),
        rmc(now - 301),
    };
    for (const auto& line : refused) {
        NmeaFixParser parser(0);
        parser.feed(gga(now - 1), now - 1);
        // Makes sure that there is a fix to lose; without it the check after the refused sentence
        // could pass for no reason.
        ASSERT_TRUE(parser.currentFix(now));
        parser.feed(line, now);
        EXPECT_FALSE(parser.currentFix(now)) << line;
    }
    // At the edges of the clock window.
    for (const std::int64_t t : {now - 300, now + 60}) {
        NmeaFixParser parser(0);
        parser.feed(gga(t), now);
        EXPECT_EQ(fixOf(parser).dateTimeUtc, pole::formatUtcTimestamp(t));
    }
    // Too few fields: ignored, the fix stays.
    NmeaFixParser parser(0);
    parser.feed(gga(now), now);
    parser.feed(sentence(fmt::format("GPGGA,{},,,,,0", timeField(now))), now);
    EXPECT_TRUE(parser.currentFix(now));
}

TEST(NmeaFixParser, TimeWithoutDateNearMidnight) {
    constexpr std::int64_t midnight = 1709251200;  // 2024-03-01T00:00:00Z
    NmeaFixParser parser(0);
    // Read on the clock's own day, 23:59:59 would lie almost 24 hours ahead and be refused. On the
    // day before it is 31 s old. The second sentence is the mirror case, 15 s ahead of a clock
    // that still shows the old day.
    parser.feed(gga(midnight - 1), midnight + 30);
    EXPECT_EQ(fixOf(parser, midnight + 30).dateTimeUtc, "2024-02-29T23:59:59Z");
    parser.feed(gga(midnight + 10), midnight - 5);
    EXPECT_EQ(fixOf(parser, midnight - 5).dateTimeUtc, "2024-03-01T00:00:10Z");
}

// Age counts from the time given to feed, not from the time in the sentence: a fix is current up
// to 4 s after receipt. A clock that now reads earlier than the receipt gives no fix, as the age
// would be negative.
TEST(NmeaFixParser, CurrentFixAgesOut) {
    NmeaFixParser parser(0);
    parser.feed(gga(now), now);
    EXPECT_TRUE(parser.currentFix(now + 4));
    EXPECT_FALSE(parser.currentFix(now + 5));
    EXPECT_FALSE(parser.currentFix(now - 1)) << "the clock went back";
}

TEST(NmeaFixParser, TalkersAreAlike) {
    std::optional<pole::GpsReading> first;
    for (const char* talker : {"GP", "GN", "GL", "GA", "GB", "BD", "GQ", "XY"}) {
        NmeaFixParser parser(2.0);
        parser.feed(gga(now, "2", talker), now);
        parser.feed(rmc(now, "A", ",D", talker), now);
        const auto fix = parser.currentFix(now);
        ASSERT_TRUE(fix) << talker;
        if (first)
            EXPECT_EQ(*fix, *first) << talker;
        else
            first = fix;
    }
}

TEST(NmeaFixParser, SameEpochMerging) {
    // GGA then RMC of one epoch: one fix that keeps the GGA's values.
    NmeaFixParser parser(2.5);
    parser.feed(gga(now, "2", "GN", "11", "0.8"), now);
    parser.feed(rmc(now, "A", ",D", "GN"), now);
    // A copy, not a reference: fixOf reuses its static, so the comparison with the reversed parser
    // below would otherwise compare that object with itself.
    auto fix = fixOf(parser);
    EXPECT_EQ(fix.fixQuality, 2);
    EXPECT_EQ(fix.satellitesUsed, 11);
    EXPECT_EQ(fix.hdop, 0.8);
    // HDOP 0.8 x UERE 2.5 = 2.0, and method 3 marks a figure derived this way.
    EXPECT_DOUBLE_EQ(*fix.horizontalAccuracy, 2.0);
    EXPECT_EQ(fix.accuracyMethod, 3);

    // RMC then GGA: the GGA adds its values to the RMC's fix.
    NmeaFixParser reversed(2.5);
    reversed.feed(rmc(now, "A", ",D", "GN"), now);
    EXPECT_EQ(fixOf(reversed).fixQuality, std::nullopt);
    reversed.feed(gga(now, "2", "GN", "11", "0.8"), now);
    EXPECT_EQ(fixOf(reversed), fix);

    // A GGA of the same epoch without satellites or HDOP keeps the held ones.
    parser.feed(gga(now, "2", "GN", "", ""), now);
    EXPECT_EQ(fixOf(parser), fix);

    // A later epoch is a new fix: an RMC alone carries no quality.
    parser.feed(rmc(now + 1, "A", ",D", "GN"), now + 1);
    fix = fixOf(parser, now + 1);
    EXPECT_EQ(fix.fixQuality, std::nullopt);
    EXPECT_EQ(fix.hdop, std::nullopt);
    EXPECT_EQ(fix.accuracyMethod, std::nullopt);

    // Same time text: a position 8e-6 degrees away is the held fix, 3e-5 away is not.
    for (const auto& [latitude, merged] : {std::pair{"4807.0385", true}, std::pair{"4807.0390", false}}) {
        // The first fix is at 4807.038, so the shifts are 0.0005 / 60 = 8.3e-6 degrees and 0.001 /
        // 60 = 1.7e-5 degrees. A merged sentence does not move the fix: the held latitude stays,
        // as the last check in this loop shows.
        NmeaFixParser moved(0);
        moved.feed(gga(now), now);
        moved.feed(sentence(fmt::format("GPRMC,{},A,{},N,01131.000,E,0.02,,{},,,A", timeField(now), latitude,
                                        dateField(now))),
                   now);
        EXPECT_EQ(fixOf(moved).fixQuality.has_value(), merged) << latitude;
        EXPECT_NEAR(fixOf(moved).latitude, merged ? 48.1173 : 48.0 + 7.039 / 60, 1e-12) << latitude;
    }

    // The held fix aged past 4 s: not merged.
    NmeaFixParser stale(0);
    stale.feed(gga(now), now);
    // The sentence time is the same, but it arrives 5 s after the GGA. Matching time text is thus
    // not enough to merge; the held fix must still be current too.
    stale.feed(rmc(now), now + 5);
    EXPECT_EQ(fixOf(stale, now + 5).fixQuality, std::nullopt);
}

TEST(NmeaFixParser, GsaHdopFillsTheSameEpochOnly) {
    // RMC, then GSA, then a second position sentence of the same epoch.
    NmeaFixParser parser(2.0);
    parser.feed(rmc(now), now);
    parser.feed(gsa("3", "1.3"), now);
    // The GSA has no time of its own and only offers its HDOP. The next position sentence of the
    // same epoch takes it up, and then 1.3 x 2.0 gives the accuracy.
    parser.feed(rmc(now), now);
    EXPECT_EQ(fixOf(parser).hdop, 1.3);
    EXPECT_DOUBLE_EQ(*fixOf(parser).horizontalAccuracy, 2.6);

    struct Case {
        const char* mode;
        const char* hdop;
        bool fixFirst;
    };
    // Mode 1 means no fix, and an HDOP of 0 or an empty one is not usable. The last row has a
    // usable GSA, but it comes before any fix, so there is no epoch to tie it to.
    for (const Case c : {Case{"1", "1.3", true}, Case{"3", "0", true}, Case{"3", "", true}, Case{"2", "1.3", false}}) {
        NmeaFixParser other(2.0);
        if (c.fixFirst) other.feed(rmc(now), now);
        other.feed(gsa(c.mode, c.hdop), now);
        other.feed(rmc(now), now);
        other.feed(rmc(now), now);
        EXPECT_EQ(fixOf(other).hdop, std::nullopt) << c.mode << " " << c.hdop;
    }

    // Not carried into the next epoch.
    NmeaFixParser next(2.0);
    next.feed(rmc(now), now);
    next.feed(gsa("3", "1.3"), now);
    next.feed(rmc(now + 1), now + 1);
    EXPECT_EQ(fixOf(next, now + 1).hdop, std::nullopt);
}

TEST(NmeaFixParser, AccuracyPriority) {
    // HDOP x UERE, then a GST of the same time replaces it.
    NmeaFixParser parser(2.5);
    parser.feed(gga(now), now);
    EXPECT_DOUBLE_EQ(*fixOf(parser).horizontalAccuracy, 2.0);
    EXPECT_EQ(fixOf(parser).accuracyMethod, 3);
    parser.feed(gst(now), now);
    // The two deviations combine as the root of their squares: sqrt(0.3² + 0.4²) = 0.5. This
    // measured figure, method 2, takes precedence over the HDOP estimate of 2.0.
    EXPECT_DOUBLE_EQ(*fixOf(parser).horizontalAccuracy, 0.5);
    EXPECT_EQ(fixOf(parser).accuracyMethod, 2);
    // The RMC of the same epoch keeps the GST accuracy.
    parser.feed(rmc(now), now);
    EXPECT_EQ(fixOf(parser).accuracyMethod, 2);

    struct Case {
        std::string name;
        std::string gst;
    };
    // None of these may replace the estimate. The half-second case falls in the same UTC second as
    // the GGA and is still another epoch, so the fraction counts here.
    const Case others[] = {
        {"another second", gst(now - 1)},
        {"another fraction", gst(now, "0.3", "0.4", ".50")},
        {"negative deviation", gst(now, "-0.3", "0.4")},
        {"empty deviation", gst(now, "", "0.4")},
        {"time outside the window", gst(now - 400)},
        {"too few fields", sentence(fmt::format("GPGST,{},1.1,,,,0.3", timeField(now)))},
    };
    for (const auto& c : others) {
        NmeaFixParser other(2.5);
        other.feed(gga(now), now);
        other.feed(c.gst, now);
        EXPECT_EQ(fixOf(other).accuracyMethod, 3) << c.name;
    }

    // An accuracy once derived stays with its fix: a GST of the next second
    // arriving before that second's position sentences changes nothing.
    parser.feed(gst(now + 1, "3.0", "4.0"), now);
    EXPECT_DOUBLE_EQ(*fixOf(parser).horizontalAccuracy, 0.5);
    EXPECT_EQ(fixOf(parser).accuracyMethod, 2);
    // The GST held since the step above finds its epoch now, giving sqrt(3² + 4²) = 5.0.
    parser.feed(rmc(now + 1), now + 1);
    EXPECT_DOUBLE_EQ(*fixOf(parser, now + 1).horizontalAccuracy, 5.0);

    // A GST sent before the position sentences of its epoch applies.
    NmeaFixParser early(2.5);
    early.feed(gst(now), now);
    early.feed(rmc(now), now);
    EXPECT_EQ(fixOf(early).accuracyMethod, 2);
    EXPECT_DOUBLE_EQ(*fixOf(early).horizontalAccuracy, 0.5);

    // The receiver's own accuracy is never replaced.
    NmeaFixParser reported(2.5);
    reported.feed(pubx(now), now);
    reported.feed(gst(now), now);
    // The GGA brings an HDOP of 0.8, which could yield an estimate at this UERE. The reported 3.2
    // has to survive both that and the GST before it.
    reported.feed(gga(now), now);
    EXPECT_EQ(fixOf(reported).accuracyMethod, 1);
    EXPECT_EQ(fixOf(reported).horizontalAccuracy, 3.2);

    // Without a usable UERE there is no estimate.
    for (const double uere : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()}) {
        NmeaFixParser none(uere);
        none.feed(gga(now), now);
        EXPECT_EQ(fixOf(none).horizontalAccuracy, std::nullopt) << uere;
    }
    NmeaFixParser huge(1e308);
    huge.feed(gga(now, "1", "GP", "08", "1e10"), now);
    EXPECT_EQ(fixOf(huge).horizontalAccuracy, std::nullopt) << "an infinite product is no accuracy";
}

TEST(NmeaFixParser, FieldLimitsOfGga) {
    NmeaFixParser parser(0);
    parser.feed(gga(now, "1", "GP", "100", "0"), now);
    EXPECT_EQ(fixOf(parser).satellitesUsed, std::nullopt);
    EXPECT_EQ(fixOf(parser).hdop, std::nullopt);
    // The same epoch again, so this only works because the refused 100 left the satellite count
    // empty. The accepted count ends at 99, and an HDOP must be above zero.
    parser.feed(gga(now, "1", "GP", "99", "-1"), now);
    EXPECT_EQ(fixOf(parser).satellitesUsed, 99);
    EXPECT_EQ(fixOf(parser).hdop, std::nullopt);
}

TEST(NmeaFixParser, FramingAcrossReads) {
    const std::string stream = gga(now) + rmc(now);
    NmeaFixParser whole(2.5);
    whole.feed(stream, now);
    // The split runs from 0 to the full size, so an empty first or last read is covered as well as
    // each cut inside a sentence or between CR and LF.
    for (std::size_t split = 0; split <= stream.size(); ++split) {
        NmeaFixParser parser(2.5);
        parser.feed(std::string_view(stream).substr(0, split), now);
        parser.feed(std::string_view(stream).substr(split), now);
        EXPECT_EQ(parser.currentFix(now), whole.currentFix(now)) << split;
    }

    // A 1025-character sentence is dropped; the next "$" starts clean.
    NmeaFixParser parser(0);
    const std::string overlong = "$GPTXT," + std::string(1018, 'x');
    ASSERT_EQ(overlong.size(), 1025u);
    // No line end separates the two sentences, so the "$" of the GGA alone has to bring the framer
    // back.
    parser.feed(overlong + gga(now), now);
    EXPECT_TRUE(parser.currentFix(now));
    // Nothing is held after the line end: a later sentence without its "$"
    // joins nothing, and with it is taken.
    const std::string later = gga(now + 1);
    parser.feed(later.substr(1), now + 1);
    EXPECT_EQ(fixOf(parser, now + 1).dateTimeUtc, pole::formatUtcTimestamp(now));
    parser.feed(later, now + 1);
    EXPECT_EQ(fixOf(parser, now + 1).dateTimeUtc, pole::formatUtcTimestamp(now + 1));
}

}  // namespace
