/*
 * Follows a request for a single position from Qt's position source up to the GpsReading handed to
 * the caller. Some tests replay generated NMEA sentences through Qt, some use a source that is
 * absent or refuses, and others a fake location source. A request ends through a callback run from
 * the event loop, so the tests start it, keep it in a variable and wait for done. Success fills
 * the result and carries no exception; failure and cancellation carry one and leave the result
 * empty.
 */
#include "Devices/WindowsLocation.h"

#include "FakeLocationSource.h"
#include "TestSupport.h"
#include "ScreenTest.h"

#include <QBuffer>
#include <QDateTime>
#include <QNmeaPositionInfoSource>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using pole::GpsReading;
using pole::platform::LocationCancelled;
using pole::platform::LocationError;
using pole::platform::LocationFix;
using pole::platform::LocationMethod;

// A separate done flag is needed because a null failure means success and would otherwise look the
// same as a request still running. The result sits behind a shared pointer because the request
// writes to it later.
struct Outcome {
    std::shared_ptr<std::optional<GpsReading>> out = std::make_shared<std::optional<GpsReading>>();
    bool done = false;
    std::exception_ptr failure;
};

std::shared_ptr<pole::platform::LocationRequest> acquire(pole::platform::LocationSource& source, Outcome& outcome) {
    // The callback refers to the caller's outcome, so that must outlive the request. The tests
    // declare the outcome first and the request after it, which destroys them in the right order.
    return pole::acquireLocation(source, outcome.out, [&outcome](std::exception_ptr failure) {
        outcome.done = true;
        outcome.failure = failure;
    });
}

template <typename E>
std::string failureOf(const Outcome& outcome) {
    // Rethrowing the stored exception lets refusalOf check its type as well as its message.
    // Without a failure nothing is thrown.
    return norv::test::refusalOf<E>([&] {
        if (outcome.failure) std::rethrow_exception(outcome.failure);
    });
}

// Qt's own NMEA position source replaying a log, in place of the system's.
pole::platform::PositionSourceFactory replaying(QByteArray log) {
    // The factory keeps its own copy of the log, since it is called after the argument has gone.
    // The buffer is a child of the source and is deleted with it.
    return [log](QObject* parent) -> QGeoPositionInfoSource* {
        auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
        auto* buffer = new QBuffer(source);
        buffer->setData(log);
        buffer->open(QIODevice::ReadOnly);
        source->setDevice(buffer);
        return source;
    };
}

// GGA and RMC sentences of a fix at 48 07.038 N, 11 31.000 E at `time` (UTC).
QByteArray nmeaFixAt(const QDateTime& time) {
    const auto sentence = [](const QString& body) {
        int sum = 0;
        // The NMEA checksum is the XOR of all characters between "$" and "*", written as two
        // hexadecimal digits with a leading zero where needed.
        for (const char c : body.toLatin1()) sum ^= static_cast<unsigned char>(c);
        return QStringLiteral("$%1*%2\r\n").arg(body).arg(sum, 2, 16, QLatin1Char('0')).toUpper().toLatin1();
    };
    // Cuts the milliseconds to hundredths: "174530.123" becomes "174530.12".
    const QString clock = time.toString(QStringLiteral("hhmmss.zzz")).left(9);
    const QString date = time.toString(QStringLiteral("ddMMyy"));
    // Both sentences are needed: GGA has the time of day but no date, and RMC adds the date. 48
    // degrees and 7.038 minutes are 48 + 7.038 / 60 = 48.1173 degrees.
    return sentence(QStringLiteral("GPGGA,%1,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,").arg(clock)) +
           sentence(QStringLiteral("GPRMC,%1,A,4807.038,N,01131.000,E,022.4,084.4,%2,003.1,W").arg(clock, date));
}

TEST(WindowsLocation, QtPositionSourceReplayingNmeaGivesTheReading) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto source = pole::platform::qtLocationSource(replaying(nmeaFixAt(now)));
    Outcome outcome;
    auto request = acquire(*source, outcome);
    ASSERT_TRUE(norv::test::waitUntil([&] { return outcome.done; }, 10000));
    ASSERT_FALSE(outcome.failure) << failureOf<LocationError>(outcome);
    ASSERT_TRUE(outcome.out->has_value());
    const GpsReading& reading = **outcome.out;
    EXPECT_NEAR(reading.latitude, 48.1173, 1e-6);
    EXPECT_NEAR(reading.longitude, 11.516667, 1e-6);
    // The fraction of a second is cut off, not rounded, so a fix at 30.9 s still reads 30.
    EXPECT_EQ(reading.dateTimeUtc, now.toString(QStringLiteral("yyyy-MM-ddThh:mm:ssZ")).toStdString());
    EXPECT_EQ(reading.positionSource, 3) << "a receiver of satellites";
    EXPECT_FALSE(reading.accuracyMethod);
    // The GGA sentence does carry an HDOP and a fix quality, but a reading obtained through this
    // source leaves them empty.
    EXPECT_FALSE(reading.hdop);
    EXPECT_FALSE(reading.fixQuality);
    EXPECT_TRUE(reading.sourceDetail.empty());
}

// A position stamped before the request (beyond the clocks' tolerance) is a
// cached one: no reading, and the request ends as finding no position.
TEST(WindowsLocation, AnOldPositionIsNoPosition) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        QDateTime stamp;
        bool taken;
    };
    // The tolerance for older stamps lies between the last two cases: a position 60 s old is
    // refused, one 1 s old is taken.
    for (const Case& c : {Case{now.addYears(-2), false}, Case{now.addSecs(-60), false}, Case{now.addSecs(-1), true}}) {
        SCOPED_TRACE(c.stamp.toString(Qt::ISODate).toStdString());
        auto source = pole::platform::qtLocationSource(replaying(nmeaFixAt(c.stamp)));
        bool done = false;
        std::optional<LocationFix> fix;
        std::exception_ptr failure;
        // A refused position does not end the request. It runs on until this short timeout, which
        // is why the expected message speaks of timing out. The 10 s below only limit the wait of
        // the test.
        auto request = source->requestPosition(
            std::chrono::milliseconds(300),
            [&](LocationFix f) {
                fix = f;
                done = true;
            },
            [&](std::exception_ptr e) {
                failure = e;
                done = true;
            });
        ASSERT_TRUE(norv::test::waitUntil([&] { return done; }, 10000));
        EXPECT_EQ(fix.has_value(), c.taken);
        if (!c.taken) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(norv::test::refusalOf<LocationError>([&] { std::rethrow_exception(failure); }),
                      "The location service timed out without finding a position.");
        }
    }
}

TEST(WindowsLocation, MissingServiceIsReportedNotAwaited) {
    // A factory that returns null stands for a system without a location service. The failure must
    // arrive through the callback, like any other, and not as an exception from the call.
    auto source = pole::platform::qtLocationSource([](QObject*) -> QGeoPositionInfoSource* { return nullptr; });
    Outcome outcome;
    auto request = acquire(*source, outcome);
    ASSERT_TRUE(norv::test::waitUntil([&] { return outcome.done; }));
    EXPECT_EQ(failureOf<LocationError>(outcome), "The location service is unavailable on this system.");
    EXPECT_FALSE(outcome.out->has_value());
}

// A position source that refuses every request, as Qt's sources do both
// when the user refused access and when they cannot reach their service.
class RefusingSource : public QGeoPositionInfoSource {
public:
    using QGeoPositionInfoSource::QGeoPositionInfoSource;
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 1000; }
    Error error() const override { return AccessError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    // The error is sent from the event loop after this call has returned, as a real service would
    // answer. Passing this as context drops the timer if the source is destroyed first.
    void requestUpdate(int) override {
        QTimer::singleShot(0, this, [this] { emit errorOccurred(AccessError); });
    }
};

TEST(WindowsLocation, RefusedAccessIsToldFromAMissingService) {
    struct Case {
        bool reachable;
        std::string failure;
    };
    // The source reports the same access error in both cases. The second function given to
    // qtLocationSource says whether the service can be reached, and that alone decides the
    // message.
    for (const Case& c : {Case{true, "Location permission is unavailable or denied."},
                          Case{false, "The location service is unavailable on this system."}}) {
        auto source = pole::platform::qtLocationSource([](QObject* parent) { return new RefusingSource(parent); },
                                                       [&c](const QGeoPositionInfoSource&) { return c.reachable; });
        Outcome outcome;
        auto request = acquire(*source, outcome);
        ASSERT_TRUE(norv::test::waitUntil([&] { return outcome.done; }));
        EXPECT_EQ(failureOf<LocationError>(outcome), c.failure);
    }
}

TEST(WindowsLocation, FailuresLeaveTheResultEmpty) {
    struct Case {
        std::string errorText;
    };
    // Neither text may be altered on its way from the source to the caller.
    for (const Case& c : {Case{"Location permission is unavailable or denied."}, Case{"No position was found in time."}}) {
        SCOPED_TRACE(c.errorText);
        norv::test::FakeLocationSource source;
        source.errorText = c.errorText;
        Outcome outcome;
        auto request = acquire(source, outcome);
        ASSERT_TRUE(norv::test::waitUntil([&] { return outcome.done; }));
        EXPECT_EQ(failureOf<LocationError>(outcome), c.errorText);
        EXPECT_FALSE(outcome.out->has_value());
        // The fake records the timeout it was asked for, which pins the 30 s that acquireLocation
        // allows.
        EXPECT_EQ(source.lastTimeout, std::chrono::milliseconds(30000));
    }
}

TEST(WindowsLocation, CancellingEndsTheRequestWithoutAReading) {
    // The silent source gives no answer, the other has a fix ready. Cancelling must end both in
    // the same way, so a fix that is already on its way must not reach the result.
    for (bool silent : {true, false}) {
        SCOPED_TRACE(silent);
        norv::test::FakeLocationSource source;
        source.silent = silent;
        source.fix = LocationFix{45.0, -93.0, 5.0, 1'700'000'000'000, LocationMethod::WiFi};
        Outcome outcome;
        auto request = acquire(source, outcome);
        // Cancelled before the answer is delivered, even when one is on its way.
        request->cancel();
        ASSERT_TRUE(norv::test::waitUntil([&] { return outcome.done; }));
        EXPECT_EQ(failureOf<LocationCancelled>(outcome), "The location request was cancelled.");
        EXPECT_FALSE(outcome.out->has_value());
    }
}

TEST(WindowsLocation, ReadingFromAServicePosition) {
    struct Case {
        LocationMethod method;
        std::int64_t millis;
        std::int32_t source;
        std::string time;
    };
    // Times are cut down to the earlier whole second, before 1970 too: 1710092730999 ms gives :30,
    // and -1 ms gives 23:59:59 of the day before, where cutting towards zero would give midnight.
    // Each method has its own source number.
    const Case cases[] = {
        {LocationMethod::Cellular, 0, 2, "1970-01-01T00:00:00Z"},
        {LocationMethod::Satellite, 1710092730900, 3, "2024-03-10T17:45:30Z"},
        {LocationMethod::WiFi, 1710092730999, 4, "2024-03-10T17:45:30Z"},
        {LocationMethod::IpAddress, -1, 5, "1969-12-31T23:59:59Z"},
        {LocationMethod::Unknown, 1000, 6, "1970-01-01T00:00:01Z"},
        {LocationMethod::Default, 1000, 7, "1970-01-01T00:00:01Z"},
        {LocationMethod::Obfuscated, 1000, 8, "1970-01-01T00:00:01Z"},
    };
    for (const Case& c : cases) {
        const GpsReading reading = pole::toGpsReading(LocationFix{44.5, -93.25, 12.5, c.millis, c.method});
        EXPECT_EQ(reading.positionSource, c.source);
        EXPECT_EQ(reading.dateTimeUtc, c.time);
        EXPECT_EQ(reading.horizontalAccuracy, 12.5);
        EXPECT_EQ(reading.latitude, 44.5);
        // A service position says nothing about satellites or how its accuracy was derived, so
        // these fields stay empty and are not set to zero.
        EXPECT_FALSE(reading.accuracyMethod);
        EXPECT_FALSE(reading.satellitesUsed);
    }
}

}  // namespace
