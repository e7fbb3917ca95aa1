/*
 * Fits Qt's multimedia classes to the platform's camera interface. The source lists the devices
 * and opens one as a stream that owns the camera, session and sink; the caller then selects a
 * format and starts it. Each frame wanted by the listener is converted to 32-bit RGB and handed
 * over, while errors and the end of the camera's activity go the same way. Listener calls run with
 * the stream's mutex held, so a listener must not call start() or stop() from inside one.
 */
#include "Devices/QtCameraSource.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace pole::camera {

namespace {

using platform::CameraBuffer;
using platform::CameraFormat;
using platform::CameraListener;
using platform::CameraOutput;

// One camera through a capture session into a video sink. The sink hands
// frames over on the media framework's thread; the mutex keeps stop() from
// returning while one is being delivered.
class QtCameraStream : public platform::CameraStream {
public:
    explicit QtCameraStream(const QCameraDevice& device) : camera_(device) {
        session_.setCamera(&camera_);
        session_.setVideoSink(&sink_);
        // This one copy of the list serves both formats() and selectFormat(), so an index means
        // the same format in both.
        formats_ = device.videoFormats();
    }
    ~QtCameraStream() override { stop(); }

    std::vector<CameraFormat> formats() override {
        std::vector<CameraFormat> result;
        for (const QCameraFormat& format : formats_) {
            // A format the frames of which Qt cannot turn into RGB counts as
            // one without a size.
            if (format.pixelFormat() == QVideoFrameFormat::Format_Invalid) {
                // The entry is pushed all the same, because leaving it out would shift the index
                // of each format after it.
                result.push_back({});
            } else {
                result.push_back({static_cast<std::uint32_t>(format.resolution().width()),
                                  static_cast<std::uint32_t>(format.resolution().height())});
            }
        }
        return result;
    }

    bool selectFormat(std::size_t index) override {
        if (index >= static_cast<std::size_t>(formats_.size())) return false;
        camera_.setCameraFormat(formats_[static_cast<qsizetype>(index)]);
        // setCameraFormat returns nothing, so reading the format back is how a refusal is noticed.
        if (!(camera_.cameraFormat() == formats_[static_cast<qsizetype>(index)])) return false;
        const QSize size = formats_[static_cast<qsizetype>(index)].resolution();
        output_ = {static_cast<std::uint32_t>(size.width()), static_cast<std::uint32_t>(size.height()), 0};
        return true;
    }

    CameraOutput output() override { return output_; }

    void start(std::weak_ptr<CameraListener> listener) override {
        {
            const std::lock_guard lock(mutex_);
            listener_ = std::move(listener);
            stopped_ = false;
            // The number changes before the camera starts, so frames of the new run carry the new
            // value.
            ++run_;
        }
        // The direct connection runs deliver on the thread that emits the frame instead of
        // queueing it. Connections add up, so starting again needs a stop() first, which removes
        // them.
        QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_,
                         [this](const QVideoFrame& frame) { deliver(frame); }, Qt::DirectConnection);
        QObject::connect(&camera_, &QCamera::errorOccurred, &camera_,
                         [this](QCamera::Error, const QString& text) { report([&](CameraListener& l) {
                             l.failed(text.isEmpty() ? std::string("camera error") : text.toStdString());
                         }); });
        QObject::connect(&camera_, &QCamera::activeChanged, &camera_, [this](bool active) {
            if (!active) report([](CameraListener& l) { l.ended(); });
        });
        // Started last, so that an early error or frame already finds its handler connected.
        camera_.start();
    }

    void stop() override {
        {
            // Taking the mutex waits for a listener call in progress. It is released before the
            // camera is stopped, so a frame waiting for it in deliver can go on and see stopped_.
            const std::lock_guard lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
        }
        QObject::disconnect(&sink_, nullptr, nullptr, nullptr);
        // Disconnecting before camera_.stop() keeps a deliberate stop from being reported as
        // ended().
        QObject::disconnect(&camera_, nullptr, nullptr, nullptr);
        camera_.stop();
    }

private:
    template <typename Call>
    void report(Call call) {
        const std::lock_guard lock(mutex_);
        if (stopped_) return;
        // The locked pointer keeps the listener alive for the length of the call; if it is already
        // gone, the event is dropped.
        if (const auto listener = listener_.lock()) call(*listener);
    }

    void deliver(const QVideoFrame& frame) {
        // Converting costs more than anything else here: only a frame the
        // listener will take is converted.
        std::uint64_t run = 0;
        {
            const std::lock_guard lock(mutex_);
            const auto listener = listener_.lock();
            if (stopped_ || !listener || !listener->wantsSample()) return;
            // The run is noted under the same lock as the check. The lock is then released for the
            // conversion, so stop() need not wait for that, and report checks stopped_ again
            // afterwards.
            run = run_;
        }
        QImage image = frame.toImage();
        // A null image skips the conversion and is passed on below as a sample without a buffer.
        if (!image.isNull() && image.format() != QImage::Format_RGB32) {
            image = image.convertToFormat(QImage::Format_RGB32);
        }
        report([&](CameraListener& listener) {
            // A frame of an earlier run (before a restart with another
            // format) says nothing about the current one.
            if (run != run_) return;
            if (image.isNull()) {
                listener.sample(nullptr);
                return;
            }
            const CameraOutput seen{static_cast<std::uint32_t>(image.width()),
                                    static_cast<std::uint32_t>(image.height()), 0};
            // The listener hears of a new size before the first sample that has it. If 1280x720
            // was selected and 640x480 arrives, formatChanged is called once, and the next frame
            // of that size matches output_.
            if (seen.width != output_.width || seen.height != output_.height) {
                output_ = seen;
                listener.formatChanged(seen);
            }
            // The buffer only points at the pixels of the local image, so it is good until sample
            // returns.
            const CameraBuffer buffer{image.constBits(), static_cast<std::size_t>(image.sizeInBytes()), true,
                                      image.bytesPerLine()};
            listener.sample(&buffer);
        });
    }

    // The session goes first, before the camera and sink it refers to.
    QCamera camera_;
    QVideoSink sink_;
    QMediaCaptureSession session_;
    QList<QCameraFormat> formats_;
    CameraOutput output_;
    std::weak_ptr<CameraListener> listener_;
    std::mutex mutex_;
    bool stopped_ = false;
    // Counts starts, so that a frame converted across a restart is dropped.
    std::uint64_t run_ = 0;
};

class QtCameraSource : public platform::CameraFrameSource {
public:
    std::vector<platform::CameraDevice> devices() override {
        std::vector<platform::CameraDevice> result;
        for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
            result.push_back({device.description().toStdString(), device.id().toStdString()});
        }
        return result;
    }

    std::unique_ptr<platform::CameraStream> open(const platform::CameraDevice& device) override {
        for (const QCameraDevice& candidate : QMediaDevices::videoInputs()) {
            // The devices are listed anew and matched by id, as the set may have changed since
            // devices() was called; one unplugged in between ends in the exception.
            if (candidate.id().toStdString() == device.id) return std::make_unique<QtCameraStream>(candidate);
        }
        throw std::runtime_error("the camera is no longer connected");
    }
};

}  // namespace

std::shared_ptr<platform::CameraFrameSource> qtCameraSource() { return std::make_shared<QtCameraSource>(); }

}  // namespace pole::camera
