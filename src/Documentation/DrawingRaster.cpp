#include "Documentation/DrawingRaster.h"

#include "Configuration/Files.h"
#include "Documentation/DrawingImage.h"
#include "Documentation/StrokeCoverage.h"
#include "Platform/DurableFile.h"
#include "Platform/FileDescriptor.h"
#include "Platform/FolderSweep.h"
#include "Records/ParallelWork.h"
#include "Records/RemovalGuard.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace pole {

namespace {

const QRectF discBounds(12, 12, 1000, 1000);
const QRectF square(0, 0, drawingCanvasSize, drawingCanvasSize);

QPointF layerPoint(const decay::Point& point) {
    return {static_cast<float>(512.0 + 500.0 * point.x), static_cast<float>(512.0 + 500.0 * point.y)};
}

QPointF canvasPoint(CanvasPoint point) {
    const CanvasPoint clamped = clampToDrawingDisc(point);
    return {clamped.x, clamped.y};
}

// Only a regular file of media size: a pipe or device named here would
// never end.
bool backgroundFileReadable(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error) && !error &&
           std::filesystem::file_size(file, error) <= maxMediaFileBytes && !error;
}

void paintLayer(QPainter& painter, const decay::Layer& layer) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const auto& polygon : layer) {
        if (polygon.size() < 3) continue;
        QPolygonF shape;
        shape.reserve(static_cast<qsizetype>(polygon.size()));
        for (const auto& point : polygon) shape << layerPoint(point);
        painter.drawPolygon(shape, Qt::OddEvenFill);
    }
}

// The white square with the background stretched over it.
void paintBackground(QPainter& painter, const QImage& background) {
    painter.fillRect(square, Qt::white);
    if (!background.isNull()) painter.drawImage(square, background);
}

// A 24-bit bottom-up BMP of the bitmap's size with no colour table (what
// the bitmap writer writes), decoded straight into `image` as the image
// reader decodes it. False, with the file back at its start, for any other.
bool readOwnBitmap(QFile& file, QImage& image) {
    constexpr qint64 headerBytes = 54;
    const int width = image.width(), height = image.height();
    const qint64 rowBytes = (static_cast<qint64>(width) * 3 + 3) / 4 * 4;
    if (file.size() != headerBytes + rowBytes * height) return false;
    std::array<uchar, headerBytes> header{};
    // Every byte is read into before use: no need to clear them first.
    const auto rows = std::make_unique_for_overwrite<uchar[]>(static_cast<std::size_t>(rowBytes * height));
    const auto number = [&header](int at, int bytes) {
        std::uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = value << 8 | header[static_cast<std::size_t>(at + i)];
        return static_cast<std::int32_t>(value);
    };
    const bool own = file.read(reinterpret_cast<char*>(header.data()), headerBytes) == headerBytes &&
                     header[0] == 'B' && header[1] == 'M' && number(10, 4) == headerBytes && number(14, 4) == 40 &&
                     number(18, 4) == width && number(22, 4) == height && number(26, 2) == 1 &&
                     number(28, 2) == 24 && number(30, 4) == 0 && number(46, 4) == 0 &&
                     file.read(reinterpret_cast<char*>(rows.get()), rowBytes * height) == rowBytes * height;
    if (!own) {
        file.seek(0);
        return false;
    }
    for (int y = 0; y < height; ++y) {
        const uchar* in = rows.get() + static_cast<std::size_t>(rowBytes * (height - 1 - y));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        int x = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // Blue, green and red with the next pixel's first byte, at once.
            for (; x + 1 < width; ++x, in += 3) {
                std::uint32_t four = 0;
                std::memcpy(&four, in, sizeof four);
                out[x] = 0xff000000U | (four & 0xffffffU);
            }
        }
        for (; x < width; ++x, in += 3) out[x] = qRgb(in[2], in[1], in[0]);
    }
    image.setDotsPerMeterX(number(38, 4));
    image.setDotsPerMeterY(number(42, 4));
    return true;
}

// The bitmap's white square and background. An opaque background of the
// bitmap's size (a previous drawing bitmap) is decoded straight into it;
// any other is stretched over white. False when it cannot be read.
bool placeBackground(QImage& image, const std::filesystem::path& background) {
    if (background.empty()) {
        image.fill(Qt::white);
        return true;
    }
    if (!backgroundFileReadable(background)) return false;
    QFile file(QString::fromStdString(background.string()));
    if (!file.open(QIODevice::ReadOnly)) return false;
    if (readOwnBitmap(file, image)) return true;
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QSize size = image.size();
    const QImage::Format format = image.format();
    if (!reader.read(&image)) return false;
    if (image.size() == size && image.format() == format) return true;
    const QImage picture = image;
    image = QImage(size, format);
    if (image.isNull()) return false;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintBackground(painter, picture);
    return true;
}

// Everything outside the disc back to white, then the ring over the edge.
// The ring hides the seam, so this shows the same as clipping to the disc.
void paintOverStrokes(QPainter& painter, double ringWidth) {
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(square);
    outside.addEllipse(discBounds);
    painter.fillPath(outside, Qt::white);
    painter.setPen(QPen(Qt::black, ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(discBounds);
}

void paintStroke(QPainter& painter, const Stroke& stroke) {
    if (stroke.points.size() == 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const double radius = stroke.width / 2.0;
        painter.drawEllipse(canvasPoint(stroke.points.front()), radius, radius);
        return;
    }
    painter.setPen(QPen(Qt::black, stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(stroke.points.size()));
    for (const auto& point : stroke.points) line << canvasPoint(point);
    painter.drawPolyline(line);
}

// Darkens pixels first .. last of a row by their coverage: a covered pixel
// turns black, a partly covered one keeps what is left of its colour.
// Runs of 8 wholly covered or uncovered pixels go at once.
void blackenRow(const std::uint8_t* cover, QRgb* pixels, int first, int last) {
    constexpr std::uint64_t none = 0, all = ~std::uint64_t{0};
    int x = first;
    while (x <= last) {
        if (last - x >= 7) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, cover + x, sizeof eight);
            if (eight == none || eight == all) {
                if (eight == all) std::fill(pixels + x, pixels + x + 8, qRgb(0, 0, 0));
                x += 8;
                continue;
            }
        }
        if (cover[x] == 255) {
            pixels[x] = qRgb(0, 0, 0);
        } else if (cover[x] != 0) {
            const int keep = 255 - cover[x];
            const QRgb pixel = pixels[x];
            pixels[x] = qRgb(qRed(pixel) * keep / 255, qGreen(pixel) * keep / 255, qBlue(pixel) * keep / 255);
        }
        ++x;
    }
}

// The strokes' coverage, worked out in bands of rows by a few threads and
// by the caller, and handed to the caller band by band in row order, so it
// can finish and write each band while later ones are still being worked
// out. Much faster than the painter's wide anti-aliased lines on a
// full-size bitmap.
class StrokeLayer {
public:
    static constexpr int bandCount = 8, rowsPerBand = drawingCanvasSize / bandCount;

    explicit StrokeLayer(const std::vector<Stroke>& strokes) {
        // Coverage is the same in any order; wide strokes first leave more of
        // the narrow ones lying where every pixel is covered already.
        std::vector<const Stroke*> order;
        for (const auto& stroke : strokes) order.push_back(&stroke);
        std::stable_sort(order.begin(), order.end(), [](const Stroke* a, const Stroke* b) { return a->width > b->width; });
        for (const Stroke* stroke : order) {
            auto& path = paths_.emplace_back();
            path.reserve(stroke->points.size());
            for (const auto& point : stroke->points) path.push_back(clampToDrawingDisc(point));
            widths_.push_back(stroke->width);
        }
        // The caller works on the bands too while it waits, so one processor
        // is kept for it.
        const auto helpers = std::clamp<std::size_t>(availableProcessors() - 1, 1, 4);
        helpers_.emplace(helpers, [this] {
            while (workOnNextBand()) {
            }
        });
    }
    ~StrokeLayer() {
        next_ = bandCount;  // nothing more is started once the caller has gone
        helpers_.reset();
    }
    StrokeLayer(const StrokeLayer&) = delete;
    StrokeLayer& operator=(const StrokeLayer&) = delete;

    // Calls `use` with each band's coverage, top band first.
    template <typename Use>
    void inRowOrder(Use&& use) {
        for (int band = 0; band < bandCount; ++band) {
            while (!ready(band) && workOnNextBand()) {
            }
            std::unique_lock lock(lock_);
            done_.wait(lock, [&] { return bands_[static_cast<std::size_t>(band)] || failure_; });
            if (failure_) std::rethrow_exception(failure_);
            const auto coverage = std::move(bands_[static_cast<std::size_t>(band)]);
            lock.unlock();
            use(*coverage);
        }
    }

private:
    bool ready(int band) {
        const std::lock_guard lock(lock_);
        return bands_[static_cast<std::size_t>(band)] || failure_;
    }

    // False when every band has been started.
    bool workOnNextBand() {
        const int band = next_++;
        if (band >= bandCount) return false;
        std::unique_ptr<StrokeCoverage> coverage;
        std::exception_ptr failure;
        try {
            coverage = std::make_unique<StrokeCoverage>(drawingCanvasSize, band * rowsPerBand, rowsPerBand);
            for (std::size_t i = 0; i < paths_.size(); ++i) coverage->addStroke(paths_[i], widths_[i]);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(lock_);
            if (failure && !failure_) failure_ = failure;
            bands_[static_cast<std::size_t>(band)] = std::move(coverage);
        }
        done_.notify_all();
        return true;
    }

    std::vector<std::vector<CanvasPoint>> paths_;
    std::vector<float> widths_;
    std::atomic<int> next_{0};
    std::mutex lock_;
    std::condition_variable done_;
    std::array<std::unique_ptr<StrokeCoverage>, bandCount> bands_;
    std::exception_ptr failure_;
    std::optional<HelperOffer> helpers_;  // last: its calls use the rest
};

// Stores `value` little-endian in `bytes` at `at`.
void putLittle(uchar* bytes, int at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uchar>(value >> (8 * i));
}

[[noreturn]] void unableToSave() { throw std::runtime_error("Unable to save drawing bitmap"); }

// An RGB32 image of the bitmap's size as the image writer's BMP, byte for
// byte (a 24-bit bottom-up bitmap with no colour table), written into a
// file a band of rows at a time in any order. A new target is written under
// its own name: there is no bitmap to keep whole, and no record names the
// new one before the save returns. An existing one is replaced through a
// temporary beside it, flushed and then renamed over it, so that an
// interruption never leaves a partial bitmap under the target's name.
// Unless committed, what was written is removed.
class BitmapFile {
public:
    static constexpr int headerBytes = 54;

    BitmapFile(const std::filesystem::path& target, const QImage& image) : target_(target), written_(target) {
        const int created = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int openError = errno;
        file_.reset(created);
        if (!file_ && openError == EEXIST) {
            written_ = temporaryPathNextTo(target);
            file_.reset(::open(written_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        }
        if (!file_) unableToSave();
        guard_.emplace(written_, false);
        width_ = image.width();
        height_ = image.height();
        rowBytes_ = (width_ * 3 + 3) / 4 * 4;
        const auto pixelBytes = static_cast<std::uint32_t>(rowBytes_) * static_cast<std::uint32_t>(height_);
        std::array<uchar, headerBytes> header{};
        header[0] = 'B';
        header[1] = 'M';
        putLittle(header.data(), 2, headerBytes + pixelBytes, 4);
        putLittle(header.data(), 10, headerBytes, 4);
        putLittle(header.data(), 14, 40, 4);
        putLittle(header.data(), 18, static_cast<std::uint32_t>(width_), 4);
        putLittle(header.data(), 22, static_cast<std::uint32_t>(height_), 4);
        putLittle(header.data(), 26, 1, 2);
        putLittle(header.data(), 28, 24, 2);
        putLittle(header.data(), 34, pixelBytes, 4);
        putLittle(header.data(), 38, static_cast<std::uint32_t>(image.dotsPerMeterX()), 4);
        putLittle(header.data(), 42, static_cast<std::uint32_t>(image.dotsPerMeterY()), 4);
        write(header.data(), headerBytes, 0);
    }

    // Rows first .. first + count - 1 of the image into their place, and
    // their way to the disk started.
    void writeRows(const QImage& image, int first, int count) {
        // One byte to spare after the last row: each pixel is copied as four.
        rows_.resize(static_cast<std::size_t>(rowBytes_) * static_cast<std::size_t>(count) + 1);
        uchar* out = rows_.data();
        for (int y = first + count - 1; y >= first; --y, out += rowBytes_) {
            const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            uchar* pixel = out;
            if constexpr (std::endian::native == std::endian::little) {
                // Blue, green, red and a byte the next pixel overwrites.
                for (int x = 0; x < width_; ++x, pixel += 3) std::memcpy(pixel, in + x, 4);
            } else {
                for (int x = 0; x < width_; ++x, pixel += 3) {
                    pixel[0] = static_cast<uchar>(qBlue(in[x]));
                    pixel[1] = static_cast<uchar>(qGreen(in[x]));
                    pixel[2] = static_cast<uchar>(qRed(in[x]));
                }
            }
            std::memset(out + width_ * 3, 0, static_cast<std::size_t>(rowBytes_ - width_ * 3));
        }
        const auto offset = static_cast<std::uint64_t>(headerBytes) +
                            static_cast<std::uint64_t>(rowBytes_) * static_cast<std::uint64_t>(height_ - first - count);
        const std::size_t length = rows_.size() - 1;
        write(rows_.data(), length, offset);
        platform::startWriteback(file_.get(), offset, length);
    }

    // Closes and flushes the file, gives it the target's name and flushes
    // the folder, so that the name survives a power cut.
    void commit(const RasterPlatform& platform) {
        if (::close(file_.release()) != 0) unableToSave();
        const auto steps = platform.syncFile(written_);
        if (steps.open) throw std::runtime_error("Cannot open saved media for durable flush");
        if (steps.flush) throw std::runtime_error("Cannot flush media to local storage");
        if (written_ != target_) {
            std::error_code error;
            std::filesystem::rename(written_, target_, error);
            if (error) unableToSave();
            guard_->keep();  // the target holds it now
        }
        // A new target is removed when its name may not survive.
        if (platform.syncFolder(target_.parent_path())) throw std::runtime_error("Cannot flush media to local storage");
        guard_->keep();
    }

private:
    void write(const uchar* bytes, std::size_t length, std::uint64_t offset) {
        while (length > 0) {
            const ssize_t done = ::pwrite(file_.get(), bytes, length, static_cast<off_t>(offset));
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) unableToSave();
            bytes += done;
            length -= static_cast<std::size_t>(done);
            offset += static_cast<std::uint64_t>(done);
        }
    }

    std::filesystem::path target_, written_;
    platform::FileDescriptor file_{-1};
    std::optional<RemovalGuard> guard_;
    int width_ = 0, height_ = 0, rowBytes_ = 0;
    std::vector<uchar> rows_;
};

}  // namespace

void paintDrawing(QPainter& painter, const std::vector<Stroke>& strokes, const decay::Layer& layer,
                  const QImage& background, double ringWidth) {
    painter.save();
    paintBackground(painter, background);
    paintLayer(painter, layer);
    for (const auto& stroke : strokes)
        if (!stroke.points.empty()) paintStroke(painter, stroke);
    paintOverStrokes(painter, ringWidth);
    painter.restore();
}

QImage readDrawingBackground(const std::filesystem::path& file) {
    if (!backgroundFileReadable(file)) return {};
    try {
        return readDrawingImage(file);
    } catch (const std::runtime_error&) {
        return {};
    }
}

RasterPlatform systemRasterPlatform() {
    return {[](int size) { return QImage(size, size, QImage::Format_RGB32); }, platform::syncFileSteps,
            platform::syncFolder};
}

void rasterizeDrawing(const std::filesystem::path& target, const std::vector<Stroke>& strokes,
                      const decay::Layer& layer, const std::filesystem::path& background,
                      const RasterPlatform& platform) {
    QImage image = platform.newImage(drawingCanvasSize);
    if (image.isNull() || image.size() != QSize(drawingCanvasSize, drawingCanvasSize) ||
        image.format() != QImage::Format_RGB32)
        throw std::runtime_error("Cannot initialize bitmap encoder");
    StrokeLayer strokeLayer(strokes);
    if (!placeBackground(image, background))
        throw std::runtime_error("Cannot read the saved diagram bitmap. The original has been retained.");
    QPainter painter;
    if (!painter.begin(&image)) throw std::runtime_error("Cannot initialize bitmap encoder");
    painter.setRenderHint(QPainter::Antialiasing);
    paintLayer(painter, layer);
    painter.end();

    const platform::FolderHold hold(target.parent_path());
    BitmapFile file(target, image);
    int first = 0;
    static_assert(StrokeLayer::bandCount * StrokeLayer::rowsPerBand == drawingCanvasSize);
    strokeLayer.inRowOrder([&](const StrokeCoverage& coverage) {
        for (int y = coverage.top(); y <= coverage.bottom(); ++y)
            blackenRow(coverage.row(y), reinterpret_cast<QRgb*>(image.scanLine(y)), coverage.left(),
                       coverage.right());
        // The band's rows as an image of their own, painted as the same rows
        // of the whole bitmap would be.
        const int rows = StrokeLayer::rowsPerBand;
        QImage band(image.scanLine(first), image.width(), rows, image.bytesPerLine(), image.format());
        QPainter over(&band);
        over.setRenderHint(QPainter::Antialiasing);
        over.translate(0, -first);
        paintOverStrokes(over, 4);
        over.end();
        file.writeRows(image, first, rows);
        first += rows;
    });
    file.commit(platform);
}

}  // namespace pole
