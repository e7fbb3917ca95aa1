/*
 * Checks the functions that turn GPS readings and monitor state into colours, marker positions,
 * bar heights and text, and the tool tips of a shown sky plot. Most tests walk a table of cases
 * and compare exact results, so a change of wording, rounding or a limit fails here. The accuracy,
 * freshness and detail tests share one valid fix and vary the fields that matter to them. The tool
 * tip test needs an exposed window, because it sends events to a live widget.
 */
#include "Devices/ui/GpsRendering.h"

#include "Devices/ui/SkyPlot.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

using pole::GpsReading;
using namespace pole::ui;

// The time is the same instant that the freshness test uses as now, so an unchanged fix has an age
// of zero there. Source 1 adds nothing to the accuracy text, while source 9 adds "(simulated)".
GpsReading fixWith(std::optional<double> accuracy, std::int32_t method, std::int32_t source = 1) {
    GpsReading fix;
    fix.latitude = 48.1173;
    fix.longitude = 11.5166667;
    fix.dateTimeUtc = "2024-03-10T17:45:30Z";
    fix.horizontalAccuracy = accuracy;
    fix.accuracyMethod = method;
    fix.positionSource = source;
    fix.satellitesUsed = 8;
    return fix;
}

TEST(GpsRendering, AccuracyBoxByThresholds) {
    struct Case {
        std::optional<GpsReading> fix;
        std::string text;
        QColor colour;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With the limits 3 and 10 passed below, a value equal to a limit falls in the worse class:
    // 10.0 takes the worst colour and 3.0 still the middle one. The colour follows the unrounded
    // value, so 2.999 gets the best colour although it is printed as 3.00. Method 3 puts "~"
    // before the number. NaN and negative accuracies are treated like a missing one.
    const Case cases[] = {
        {std::nullopt, "No valid fix", QColor(0, 0, 0)},
        {fixWith(10.0, 2), "10.00 m estimated", QColor(165, 26, 31)},
        {fixWith(9.99, 2), "9.99 m estimated", QColor(153, 67, 0)},
        {fixWith(3.0, 1), "3.00 m estimated", QColor(153, 67, 0)},
        {fixWith(2.999, 1), "3.00 m estimated", QColor(15, 105, 51)},
        {fixWith(2.5, 3), "~2.50 m estimated", QColor(15, 105, 51)},
        {fixWith(std::nullopt, 3), "Accuracy unknown", QColor(72, 80, 90)},
        {fixWith(nan, 3), "Accuracy unknown", QColor(72, 80, 90)},
        {fixWith(-1.0, 3), "Accuracy unknown", QColor(72, 80, 90)},
        {fixWith(std::nullopt, 1, 9), "Accuracy unknown (simulated)", QColor(72, 80, 90)},
        {fixWith(1.0, 1, 9), "1.00 m estimated (simulated)", QColor(15, 105, 51)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const AccuracyLook look = accuracyLook(c.fix, 3.0, 10.0);
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.colour, c.colour);
    }
}

TEST(GpsRendering, SkyMarkersAndSignalBars) {
    struct Marker {
        double elevation, azimuth;
        QPointF centre;
    };
    // The zenith lies at 80, 80 and the horizon 64 away, with north up and azimuth running
    // clockwise. Elevation 45 is halfway, so the distance is 64 * (90 - 45) / 90 = 32, and azimuth
    // 270 puts it to the left at 48, 80.
    for (const Marker& m : {Marker{90, 0, {80, 80}}, Marker{0, 90, {144, 80}}, Marker{0, 0, {80, 16}},
                            Marker{0, 180, {80, 144}}, Marker{45, 270, {48, 80}}}) {
        const QPointF at = skyMarkerCentre(m.elevation, m.azimuth);
        // The tolerance takes up the rounding of sine and cosine, which rarely give exact whole
        // numbers.
        EXPECT_NEAR(at.x(), m.centre.x(), 1e-9) << m.elevation << "/" << m.azimuth;
        EXPECT_NEAR(at.y(), m.centre.y(), 1e-9) << m.elevation << "/" << m.azimuth;
    }
    struct Bar {
        std::optional<std::int32_t> snr;
        double height;
    };
    // Height grows in proportion up to SNR 60, which gives 44: 30 becomes 30 / 60 * 44 = 22.
    // Larger values stay at 44, and missing or negative ones give no bar.
    for (const Bar& b : {Bar{std::nullopt, 0}, Bar{0, 0}, Bar{30, 22}, Bar{60, 44}, Bar{75, 44}, Bar{-5, 0}}) {
        EXPECT_DOUBLE_EQ(signalBarHeight(b.snr), b.height);
    }
}

// Hovering a marker of the sky plot shows the satellite's talker, id and SNR.
TEST(GpsRendering, MarkerToolTipsNameTheSatellite) {
    // One satellite has no SNR and another has SNR 0, because the tip must tell "Unavailable" from
    // a measured zero. The order matches the expected tips below.
    const std::vector<pole::GpsSatellite> satellites{
        {"12", "GP", 40, 90, std::nullopt, false}, {"7", "GL", 60, 200, 41, true}, {"3", "GA", 10, 300, 0, false}};
    SkyPlot plot(QColor(140, 150, 160), 1.0);
    plot.setMarkerToolTips(true);
    plot.setSatellites(satellites);
    // Marker centres are computed around 80, 80, so at this size they serve directly as widget
    // positions.
    plot.resize(160, 160);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    const char* const tips[] = {"GP 12 SNR: Unavailable", "GL 7 SNR: 41", "GA 3 SNR: 0"};
    for (std::size_t i = 0; i < satellites.size(); ++i) {
        const QPoint at = skyMarkerCentre(*satellites[i].elevation, *satellites[i].azimuth).toPoint();
        // Sending the help event directly avoids waiting for the hover delay. The marker centre is
        // rounded to whole pixels first, so a hit must not need the exact centre.
        QHelpEvent hover(QEvent::ToolTip, at, plot.mapToGlobal(at));
        QApplication::sendEvent(&plot, &hover);
        EXPECT_EQ(QToolTip::text().toStdString(), tips[i]);
    }
    // The tool tip belongs to the whole application and would otherwise stay up after this test.
    QToolTip::hideText();
}

TEST(GpsRendering, FreshFixNeedsRunningMonitorFreshTimeAndRecentData) {
    // Two clocks are in play: the age of the fix is measured in wall clock milliseconds, and the
    // age of the last data in steady clock nanoseconds.
    const std::int64_t now = 1710092730000;  // 2024-03-10T17:45:30Z
    const std::int64_t steady = 100'000'000'000;
    struct Case {
        const char* name;
        bool running;
        std::string time;
        std::int64_t lastData;
        bool fresh;
    };
    // Apart from the first, each case is expected to fail. The data limit is exclusive: data 1 s
    // old passes, exactly 5 s does not. A last data time of 0 counts as no data, and with the
    // steady clock at 100 s it would be too old anyway.
    const Case cases[] = {
        {"fresh", true, "2024-03-10T17:45:30Z", steady - 1'000'000'000, true},
        {"stopped", false, "2024-03-10T17:45:30Z", steady - 1'000'000'000, false},
        {"11 s old", true, "2024-03-10T17:45:19Z", steady - 1'000'000'000, false},
        {"3 s old, data 6 s ago", true, "2024-03-10T17:45:27Z", steady - 6'000'000'000, false},
        {"data exactly 5 s ago", true, "2024-03-10T17:45:30Z", steady - 5'000'000'000, false},
        {"no data time", true, "2024-03-10T17:45:30Z", 0, false},
    };
    for (const Case& c : cases) {
        pole::GpsMonitorState state;
        state.running = c.running;
        state.snapshot.fix = fixWith(2.0, 1);
        state.snapshot.fix->dateTimeUtc = c.time;
        state.lastDataTime = c.lastData;
        EXPECT_EQ(freshFixOf(state, now, steady).has_value(), c.fresh) << c.name;
    }
}

TEST(GpsRendering, DetailLinesAndRawLines) {
    pole::GpsMonitorState state;
    state.status = "Receiving NMEA on COM4 at 4800 baud";
    // With an empty third argument the second line is the monitor's status. An unknown rate reads
    // "Detecting", and missing numbers read "--".
    EXPECT_EQ(captureDetailText("COM4", state, ""),
              "COM4 | Baud: Detecting\nReceiving NMEA on COM4 at 4800 baud\nUTC: --\nLAT: --\nLONG: --\n"
              "Fix: Unavailable\nSatellites used: -- | In view: 0\nHDOP: -- | PDOP: --\nVDOP: --\n"
              "Speed: -- km/h\nHeading: -- deg\nAltitude: -- m\nValid NMEA: 0 | Bad checksum: 0");
    state.baud = 4800;
    state.snapshot.fix = fixWith(2.0, 1);
    state.snapshot.fixStatus = "3D";
    state.snapshot.hdop = 0.9;
    state.snapshot.pdop = 1.75;
    state.snapshot.vdop = 1.5;
    state.snapshot.speedKmh = 18.52;
    state.snapshot.courseDegrees = 84.4;
    state.snapshot.altitudeMeters = 545.4;
    state.snapshot.satellites.resize(11);
    state.snapshot.validSentences = 120;
    state.snapshot.badSentences = 2;
    // A text in the third argument takes the place of the status line. Coordinates have seven
    // decimals and the other measurements two. "Satellites used" comes from the fix, while "In
    // view" is the length of the satellite list, hence 8 and 11.
    EXPECT_EQ(captureDetailText("COM4", state, "No recent valid fix. Previous coordinates retained."),
              "COM4 | Baud: 4800\nNo recent valid fix. Previous coordinates retained.\n"
              "UTC: 2024-03-10T17:45:30Z\nLAT: 48.1173000\nLONG: 11.5166667\nFix: 3D\n"
              "Satellites used: 8 | In view: 11\nHDOP: 0.90 | PDOP: 1.75\nVDOP: 1.50\nSpeed: 18.52 km/h\n"
              "Heading: 84.40 deg\nAltitude: 545.40 m\nValid NMEA: 120 | Bad checksum: 2");

    const std::deque<std::string> five{"$1", "$2", "$3", "$4", "$5"};
    EXPECT_EQ(lastRawLines(five, 3), "$3\n$4\n$5");
    EXPECT_EQ(lastRawLines({}, 3), "");
    // Empty lines are dropped, so no blank row appears between the others.
    EXPECT_EQ(lastRawLines({"$1", "", "$3"}, 3), "$1\n$3");
    EXPECT_EQ(formatTwoDecimals(std::nullopt), "--");
    // The two formatters differ in how they show a missing value: this one says "Unavailable", the
    // one above "--".
    EXPECT_EQ(formatFixedDigits(std::nullopt, 2), "Unavailable");
    EXPECT_EQ(formatFixedDigits(2.345, 1), "2.3");
}

}  // namespace
