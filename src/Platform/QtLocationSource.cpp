#include "Platform/LocationSource.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <QTimer>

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

class QtLocationRequest : public LocationRequest, public std::enable_shared_from_this<QtLocationRequest> {
public:
    QtLocationRequest(LocationSource::FixHandler onFix, LocationSource::ErrorHandler onError)
        : onFix_(std::move(onFix)), onError_(std::move(onError)) {}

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
                             if (auto self = weak.lock()) self->fail(errorOf(error));
                         });
        auto* guard = new QTimer(context_);
        guard->setSingleShot(true);
        QObject::connect(guard, &QTimer::timeout, context_, [weak] {
            if (auto self = weak.lock()) self->fail(std::make_exception_ptr(LocationError(locationTimeoutText)));
        });
        guard->start(timeout + answerGrace);
        source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        source->requestUpdate(static_cast<int>(timeout.count()));
    }

    void cancel() override { fail(std::make_exception_ptr(LocationCancelled())); }

private:
    void deliver(const QGeoPositionInfo& info) {
        if (!info.isValid() || !info.coordinate().isValid()) {
            fail(std::make_exception_ptr(LocationError("The location service returned no position.")));
            return;
        }
        if (!info.timestamp().isValid()) {
            fail(std::make_exception_ptr(LocationError("The location service returned no time.")));
            return;
        }
        LocationFix fix;
        fix.latitude = info.coordinate().latitude();
        fix.longitude = info.coordinate().longitude();
        if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
            const double accuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
            if (std::isfinite(accuracy) && accuracy >= 0) fix.accuracyMeters = accuracy;
        }
        fix.timestampMillis = info.timestamp().toMSecsSinceEpoch();
        finish([fix, handler = onFix_] { handler(fix); });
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
    QObject* context_ = nullptr;
    bool finished_ = false;
};

class QtLocationSource : public LocationSource {
public:
    explicit QtLocationSource(PositionSourceFactory factory) : factory_(std::move(factory)) {}

    std::shared_ptr<LocationRequest> requestPosition(std::chrono::milliseconds timeout, FixHandler onFix,
                                                     ErrorHandler onError) override {
        auto request = std::make_shared<QtLocationRequest>(std::move(onFix), std::move(onError));
        request->begin(factory_, timeout);
        return request;
    }

private:
    PositionSourceFactory factory_;
};

}  // namespace

std::shared_ptr<LocationSource> qtLocationSource(PositionSourceFactory factory) {
    if (!factory) factory = [](QObject* parent) { return QGeoPositionInfoSource::createDefaultSource(parent); };
    return std::make_shared<QtLocationSource>(std::move(factory));
}

}  // namespace pole::platform
