// Captures of several receiver families, re-stamped to the current time and
// replayed as a receiver sends them.
#include "Devices/NmeaStatusParser.h"
#include "NmeaCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

using namespace norv::test::nmea;

struct Replayed {
    // The restamped text that was fed, kept so that a test can compare its line count with the
    // parser's.
    std::string capture;
    std::vector<Epoch> epochs;
};

Replayed replayCapture(const std::string& name, double uere, std::size_t epochCount) {
    // Starts as many seconds back as there are epochs, so the last one falls one second before
    // now. The loop below then expects one epoch per second without gaps.
    const std::int64_t start = nowSeconds() - static_cast<std::int64_t>(epochCount);
    Replayed result{restamp(readCapture(name), start), {}};
    result.epochs = replay(result.capture, uere);
    EXPECT_EQ(result.epochs.size(), epochCount) << name;
    for (std::size_t i = 0; i < result.epochs.size(); ++i) EXPECT_EQ(result.epochs[i].second, start + i) << name;
    return result;
}

// Writes each satellite as talker, id, signal and a "*" if used: "GP15:38*". A missing signal is
// "-". The order is the snapshot's own, which the expected lists show to be by text, with GP15
// before GP2.
std::vector<std::string> satelliteList(const pole::GpsSnapshot& snapshot) {
    std::vector<std::string> list;
    for (const auto& s : snapshot.satellites)
        list.push_back(s.talker + s.id + ":" + (s.snr ? std::to_string(*s.snr) : "-") + (s.used ? "*" : ""));
    return list;
}

TEST(NmeaCaptures, GpsOnlyReceiver) {
    const auto replayed = replayCapture("gps-only.nmea", 2.5, 10);
    const auto& epochs = replayed.epochs;
    // Satellites in view are already listed while there is no fix yet.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(epochs[i].snapshot.fix) << i;
        EXPECT_EQ(epochs[i].snapshot.fixStatus, "No fix");
        EXPECT_EQ(epochs[i].snapshot.satellites.size(), 6u);
    }
    for (std::size_t i = 2; i < epochs.size(); ++i) {
        const auto& snapshot = epochs[i].snapshot;
        ASSERT_TRUE(snapshot.fix) << i;
        EXPECT_EQ(snapshot.fix->dateTimeUtc, pole::formatUtcTimestamp(epochs[i].second));
        EXPECT_NEAR(snapshot.fix->latitude, 44.97781, 1e-4);
        EXPECT_NEAR(snapshot.fix->longitude, -93.26501, 1e-4);
        // The receiver moves from quality 1 to 2 at the seventh epoch.
        EXPECT_EQ(snapshot.fix->fixQuality, i >= 6 ? 2 : 1);
        EXPECT_EQ(snapshot.fix->satellitesUsed, 7);
        EXPECT_EQ(snapshot.fix->hdop, 1.0);
        EXPECT_EQ(snapshot.fix->accuracyMethod, 3);
        // Method 3 multiplies HDOP by the UERE passed in: 1.0 x 2.5 = 2.5 m.
        EXPECT_DOUBLE_EQ(*snapshot.fix->horizontalAccuracy, 2.5);
        EXPECT_EQ(snapshot.fixStatus, "3D");
        // 0.13 knots at 1.852 km/h each, about 0.24 km/h.
        EXPECT_NEAR(*snapshot.speedKmh, 0.13 * 1.852, 1e-12);
        EXPECT_EQ(snapshot.altitudeMeters, 256.2);
        EXPECT_EQ(snapshot.pdop, 1.8);
    }
    EXPECT_EQ(satelliteList(epochs.back().snapshot),
              (std::vector<std::string>{"GP15:38*", "GP2:43*", "GP26:42*", "GP27:40*", "GP30:-", "GP4:41*", "GP7:42*",
                                        "GP9:42*"}));
    EXPECT_EQ(epochs.back().snapshot.badSentences, 0);
    // Every line of this capture must count as valid, so a comment or blank line added to the data
    // file would fail here.
    EXPECT_EQ(epochs.back().snapshot.validSentences, static_cast<int>(lines(replayed.capture).size()));
}

TEST(NmeaCaptures, MultiConstellationReceiverWithGst) {
    const auto epochs = replayCapture("multi-gnss.nmea", 2.5, 10).epochs;
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        const auto& snapshot = epochs[i].snapshot;
        // The fix is missing at the start and drops out once in the middle. The epoch at 5 must
        // not show the position of the one before it, and the next one must have a fix again.
        if (i == 0 || i == 5) {
            EXPECT_FALSE(snapshot.fix) << i;
            EXPECT_EQ(snapshot.fixStatus, "No fix");
            EXPECT_EQ(snapshot.hdop, 99.99);
            continue;
        }
        ASSERT_TRUE(snapshot.fix) << i;
        EXPECT_EQ(snapshot.fix->fixQuality, 1);
        EXPECT_EQ(snapshot.fix->satellitesUsed, 12);
        EXPECT_EQ(snapshot.fix->accuracyMethod, 2) << "GST of the same time beats HDOP x UERE";
        // The two GST deviations combined: the root of 1.1² + 1.6² is about 1.94 m.
        EXPECT_DOUBLE_EQ(*snapshot.fix->horizontalAccuracy, std::hypot(1.1, 1.6));
        EXPECT_EQ(snapshot.fixStatus, "3D");
        EXPECT_EQ(snapshot.altitudeMeters, 498.7);
    }
    // GSA sets of talker "GN" mark none of the GP, GL and GA satellites.
    EXPECT_EQ(satelliteList(epochs.back().snapshot),
              (std::vector<std::string>{"GA24:-", "GA3:30", "GA5:39", "GA9:45", "GL65:29", "GL66:38", "GL67:35",
                                        "GL81:31", "GL82:40", "GP13:40", "GP14:27", "GP20:-", "GP28:46", "GP30:41",
                                        "GP5:36", "GP7:44", "GP8:33"}));
}

TEST(NmeaCaptures, ReceiverReportedAccuracyWithLowerCaseChecksums) {
    const auto replayed = replayCapture("position-message.nmea", 2.5, 8);
    for (const auto& epoch : replayed.epochs) {
        ASSERT_TRUE(epoch.snapshot.fix);
        const auto& fix = *epoch.snapshot.fix;
        // Method 1 is the accuracy the receiver states itself. It is taken as it stands, so
        // neither HDOP nor the UERE of 2.5 shows in the 1.4.
        EXPECT_EQ(fix.accuracyMethod, 1);
        EXPECT_EQ(fix.horizontalAccuracy, 1.4);
        EXPECT_EQ(fix.fixQuality, 2);
        EXPECT_EQ(fix.satellitesUsed, 9);
        EXPECT_EQ(fix.hdop, 0.87);
        EXPECT_LT(fix.latitude, 0);
        EXPECT_EQ(epoch.snapshot.satellites.size(), 9u);
    }
    // Also shows that lower-case checksum digits are accepted, since a refused sentence would be
    // counted here.
    EXPECT_EQ(replayed.epochs.back().snapshot.badSentences, 0);
}

TEST(NmeaCaptures, DualFrequencyRtkReceiver) {
    const auto epochs = replayCapture("dual-frequency-rtk.nmea", 2.5, 8).epochs;
    // One entry per epoch, so the list has to grow with the epoch count passed above.
    const int qualities[] = {1, 2, 5, 4, 4, 4, 4, 4};  // GNS modes A, D, F, then R
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        ASSERT_TRUE(epochs[i].snapshot.fix) << i;
        const auto& fix = *epochs[i].snapshot.fix;
        EXPECT_EQ(fix.fixQuality, qualities[i]) << i;
        EXPECT_EQ(fix.satellitesUsed, 16);
        EXPECT_EQ(fix.accuracyMethod, 2);
        // The root of 0.011² + 0.010², about 0.015 m.
        EXPECT_DOUBLE_EQ(*fix.horizontalAccuracy, std::hypot(0.011, 0.010));
        EXPECT_NEAR(fix.latitude, 39.7392358, 1e-6);
    }
    // L1 and L5 of the same satellite appear once, with the stronger signal.
    EXPECT_EQ(satelliteList(epochs.back().snapshot),
              (std::vector<std::string>{"BD10:37", "BD7:31", "GB19:40", "GB20:43", "GB29:36", "GB35:46", "GP11:39",
                                        "GP19:47", "GP24:38", "GP6:47"}));
}

// Everything a serial line brings besides clean NMEA: binary frames of the
// receiver's own protocol, bytes at a wrong baud rate, over-long lines, lone
// CRs and a sentence cut off by a reconnect.
std::string noisy(const std::string& capture, std::mt19937& random) {
    std::string result;
    std::uniform_int_distribution<int> byte(0, 255);
    int n = 0;
    for (const auto line : lines(capture)) {
        switch (n++ % 7) {
        // The length is given because the frame contains zero bytes, at which the string would
        // otherwise end.
        case 0: result += std::string("\xb5\x62\x01\x07\x5c\x00\x10\x27\x00\x00\x0d\x0a", 12); break;
        // No line end follows, so the clean sentence starts in the middle of a line and has to be
        // found by its "$".
        case 1: for (int i = 0; i < 40; ++i) result += static_cast<char>(byte(random)); break;
        // The checksum is right, so only the length can keep this sentence from raising the valid
        // count.
        case 2: result += sentence("GPTXT,01,01,02," + std::string(1500, 'x')); break;  // too long to be taken
        case 3: result += std::string(line.substr(0, line.size() / 2)) + "\r\n"; break;  // cut off by a reconnect
        case 4: result += "\r\r\n\n"; break;
        default: break;
        }
        result += line;
    }
    return result;
}

TEST(NmeaCaptures, NoiseAndReadSizesChangeNothing) {
    for (const char* name : {"gps-only.nmea", "multi-gnss.nmea", "position-message.nmea", "dual-frequency-rtk.nmea"}) {
        const std::int64_t now = nowSeconds();
        const std::string clean = restamp(readCapture(name), now - 10);
        pole::NmeaStatusParser reference(2.5);
        // The reference gets the whole capture in one call with a single now, unlike replay, which
        // moves the time on with every epoch.
        reference.feed(clean, now);
        const auto expected = reference.snapshot(now);
        // Without a fix, two nearly empty snapshots could agree and prove little.
        ASSERT_TRUE(expected.fix) << name;

        // A fixed seed makes the noise and the read sizes the same on each run with the same
        // standard library.
        std::mt19937 random(42);
        const std::string dirty = noisy(clean, random);
        std::uniform_int_distribution<std::size_t> readSize(1, 2048);
        pole::NmeaStatusParser parser(2.5);
        for (std::size_t at = 0; at < dirty.size();) {
            // Reads of 1 to 2048 bytes split sentences at arbitrary places, so the parser has to
            // keep partial lines between calls. substr shortens the last piece to what is left.
            const auto chunk = std::string_view(dirty).substr(at, readSize(random));
            parser.feed(chunk, now);
            at += chunk.size();
        }
        auto got = parser.snapshot(now);
        EXPECT_GT(got.badSentences, 0) << name << ": the cut-off sentences end at the next line end";
        EXPECT_EQ(got.validSentences, expected.validSentences) << name;
        // The noise rightly raises this count, so it is evened out before all the other fields are
        // compared at once.
        got.badSentences = expected.badSentences;
        EXPECT_EQ(got, expected) << name;
    }
}

}  // namespace
