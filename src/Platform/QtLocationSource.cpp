#include "Platform/LocationSource.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pole::platform {
namespace {

// A source that never answers must not keep the caller waiting.
constexpr std::chrono::milliseconds answerGrace{2000};

std::exception_ptr errorOf(QGeoPositionInfoSource::Error error) {
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return std::make_exception_ptr(LocationError(locationDeniedText));
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return std::make_exception_ptr(LocationError(locationTimeoutText));
    case QGeoPositionInfoSource::ClosedError:
        return std::make_exception_ptr(LocationError(locationUnavailableText));
    default:
        return std::make_exception_ptr(LocationError("The location service failed."));
    }
}

// GeoClue lives on the system bus, running or started there on demand; any
// other source is taken to be reachable.
bool systemServiceReachable(const QGeoPositionInfoSource& source) {
    if (source.sourceName() != QLatin1String("geoclue2")) return true;
    const QDBusConnection bus = QDBusConnection::systemBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names) return false;
    const QString service = QStringLiteral("org.freedesktop.GeoClue2");
    if (names->isServiceRegistered(service)) return true;
    const QDBusReply<QStringList> startable = names->call(QStringLiteral("ListActivatableNames"));
    return startable.isValid() && startable.value().contains(service);
}

// Qt tells the kind of source, not how each position was found: a
// satellite receiver is the one case it names.
LocationMethod methodOf(QGeoPositionInfoSource::PositioningMethods methods) {
    return methods == QGeoPositionInfoSource::PositioningMethods(QGeoPositionInfoSource::SatellitePositioningMethods)
               ? LocationMethod::Satellite
               : LocationMethod::Unknown;
}

class QtLocationRequest : public LocationRequest, public std::enable_shared_from_this<QtLocationRequest> {
public:
    QtLocationRequest(LocationSource::FixHandler onFix, LocationSource::ErrorHandler onError,
                      ServiceReachable reachable)
        : onFix_(std::move(onFix)), onError_(std::move(onError)), reachable_(std::move(reachable)) {}

    ~QtLocationRequest() override { delete context_; }

    void begin(const PositionSourceFactory& factory, std::chrono::milliseconds timeout) {
        context_ = new QObject;
        QGeoPositionInfoSource* source = factory(context_);
        if (!source) {
            fail(std::make_exception_ptr(LocationError(locationUnavailableText)));
            return;
        }
        std::weak_ptr<QtLocationRequest> weak = weak_from_this();
        QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, context_,
                         [weak](const QGeoPositionInfo& info) {
                             if (auto self = weak.lock()) self->deliver(info);
                         });
        QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, context_,
                         [weak](QGeoPositionInfoSource::Error error) {
                             if (error == QGeoPositionInfoSource::NoError) return;
                             if (auto self = weak.lock()) self->fail(self->failureOf(error));
                         });
        auto* guard = new QTimer(context_);
        guard->setSingleShot(true);
        QObject::connect(guard, &QTimer::timeout, context_, [weak] {
            if (auto self = weak.lock()) self->fail(std::make_exception_ptr(LocationError(locationTimeoutText)));
        });
        guard->start(timeout + answerGrace);
        source_ = source;
        requestedAtMillis_ = QDateTime::currentMSecsSinceEpoch();
        deadline_.setRemainingTime(timeout);
        source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        source->requestUpdate(static_cast<int>(timeout.count()));
    }

    void cancel() override { fail(std::make_exception_ptr(LocationCancelled())); }

private:
    // A refusal from a service that is not there says so.
    std::exception_ptr failureOf(QGeoPositionInfoSource::Error error) const {
        if (error == QGeoPositionInfoSource::AccessError && source_ && !reachable_(*source_))
            return std::make_exception_ptr(LocationError(locationUnavailableText));
        return errorOf(error);
    }

    void deliver(const QGeoPositionInfo& info) {
        if (!info.isValid() || !info.coordinate().isValid()) {
            fail(std::make_exception_ptr(LocationError("The location service returned no position.")));
            return;
        }
        if (!info.timestamp().isValid()) {
            fail(std::make_exception_ptr(LocationError("The location service returned no time.")));
            return;
        }
        if (info.timestamp().toMSecsSinceEpoch() < requestedAtMillis_ - locationClockToleranceMillis) {
            waitForFreshPosition();
            return;
        }
        LocationFix fix;
        fix.method = methodOf(source_->supportedPositioningMethods());
        fix.latitude = info.coordinate().latitude();
        fix.longitude = info.coordinate().longitude();
        if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
            const double accuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
            if (std::isfinite(accuracy) && accuracy >= 0) fix.accuracyMeters = accuracy;
        }
        fix.timestampMillis = info.timestamp().toMSecsSinceEpoch();
        finish([fix, handler = onFix_] { handler(fix); });
    }

    // A position from before the request (a cached one) is not taken: the
    // source goes on updating until a fresh one comes or the time is up.
    void waitForFreshPosition() {
        if (waiting_) return;
        waiting_ = true;
        std::weak_ptr<QtLocationRequest> weak = weak_from_this();
        QTimer::singleShot(static_cast<int>(std::max<qint64>(deadline_.remainingTime(), 0)), context_, [weak] {
            if (auto self = weak.lock()) self->fail(std::make_exception_ptr(LocationError(locationTimeoutText)));
        });
        source_->startUpdates();
    }

    void fail(std::exception_ptr error) {
        finish([error, handler = onError_] { handler(error); });
    }

    // Exactly one answer, always from the event loop, after the source has
    // been released.
    void finish(std::function<void()> answer) {
        if (finished_) return;
        finished_ = true;
        if (context_) {
            context_->deleteLater();
            context_ = nullptr;
        }
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(answer));
    }

    LocationSource::FixHandler onFix_;
    LocationSource::ErrorHandler onError_;
    ServiceReachable reachable_;
    QObject* context_ = nullptr;
    QGeoPositionInfoSource* source_ = nullptr;  // owned by context_
    qint64 requestedAtMillis_ = 0;
    QDeadlineTimer deadline_;
    bool waiting_ = false;
    bool finished_ = false;
};

class QtLocationSource : public LocationSource {
public:
    QtLocationSource(PositionSourceFactory factory, ServiceReachable reachable)
        : factory_(std::move(factory)), reachable_(std::move(reachable)) {}

    std::shared_ptr<LocationRequest> requestPosition(std::chrono::milliseconds timeout, FixHandler onFix,
                                                     ErrorHandler onError) override {
        auto request = std::make_shared<QtLocationRequest>(std::move(onFix), std::move(onError), reachable_);
        request->begin(factory_, timeout);
        return request;
    }

private:
    PositionSourceFactory factory_;
    ServiceReachable reachable_;
};

}  // namespace

std::shared_ptr<LocationSource> qtLocationSource(PositionSourceFactory factory, ServiceReachable reachable) {
    if (!factory) factory = [](QObject* parent) { return QGeoPositionInfoSource::createDefaultSource(parent); };
    if (!reachable) reachable = systemServiceReachable;
    return std::make_shared<QtLocationSource>(std::move(factory), std::move(reachable));
}

}  // namespace pole::platform
