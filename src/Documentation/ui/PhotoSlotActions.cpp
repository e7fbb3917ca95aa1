/*
 * Loads a slot's thumbnail and deletes a slot's photo, both as detached coroutines that keep the
 * screen's PhotoHost alive through a shared_ptr. Loading fetches the bytes, has them decoded on a
 * pool thread and touches the widgets after the wait. Deletion asks first, stores the record
 * without the photo, rebuilds the screen and removes the file last. Failures while loading go to
 * the status line, failures while storing go to a message.
 */
#include "Documentation/ui/PhotoSlotActions.h"

#include "Documentation/PhotoSlots.h"
#include "Documentation/ui/DialogOutcome.h"
#include "Platform/BackgroundJobs.h"
#include "Records/Database.h"
#include "Records/Inspection.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QtConcurrent/QtConcurrentRun>

#include <climits>
#include <exception>
#include <utility>
#include <vector>

namespace pole::ui {

namespace {

constexpr int thumbnailHeight = 300;

// Reads the picture's size, then decodes it no higher than `height`.
Thumbnail decode(const std::vector<std::uint8_t>& bytes, int height) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    // The reader reads through the buffer and the buffer through `data`, both by pointer, so they
    // are declared in this order and live until the read is done.
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    Thumbnail result;
    result.fullSize = reader.size();
    // The unbounded width leaves the height as the only limit: a 4000 x 3000 photo with `height`
    // 300 is decoded at 400 x 300. A smaller picture is not enlarged, and an unknown size, whose
    // height is -1, is read unscaled.
    if (result.fullSize.height() > height) {
        reader.setScaledSize(result.fullSize.scaled(QSize(INT_MAX, height), Qt::KeepAspectRatio));
    }
    if (!reader.read(&result.picture)) result.failure = reader.errorString();
    return result;
}

}  // namespace

QCoro::Task<Thumbnail> decodeThumbnail(std::vector<std::uint8_t> bytes, int height) {
    // The job owns the bytes and returns its result by value, so the pool thread shares no data
    // with the waiting coroutine.
    QFuture<Thumbnail> decoding = QtConcurrent::run(&platform::backgroundJobs(),
                                                    [bytes = std::move(bytes), height] { return decode(bytes, height); });
    co_return co_await decoding;
}

Detached loadThumbnail(std::shared_ptr<PhotoHost> host, QPointer<QLabel> image, QPointer<QWidget> container, std::int64_t recordId,
                       int slot, std::string path) {
    try {
        // The database is read here, before the work moves to the pool; only the bytes go there.
        auto bytes = thumbnailBytes(host->database(), host->dataFolder(), recordId, slot, path);
        const Thumbnail decoded = co_await decodeThumbnail(std::move(bytes), thumbnailHeight);
        if (!decoded.failure.isEmpty()) {
            host->status(QStringLiteral("Image preview unavailable: ") + decoded.failure);
            co_return;
        }
        // The widgets may have been destroyed during the wait, for instance by a rebuilt screen.
        // The QPointer is then null and the step is skipped.
        if (image) image->setPixmap(QPixmap::fromImage(decoded.picture));
        if (container && decoded.fullSize.height() > 0) {
            container->setMaximumWidth(static_cast<int>(
                thumbnailMaxWidth(decoded.fullSize.width(), decoded.fullSize.height())));
        }
    } catch (const std::exception& e) {
        host->status(QStringLiteral("Image preview unavailable: ") + toQString(e.what()));
    }
}

Detached deletePhoto(std::shared_ptr<PhotoHost> shared, int slot) {
    PhotoHost& host = *shared;
    if (host.blocked()) co_return;
    // Remembered because the screen may hold another record once the question is answered, where
    // the same slot number would mean another photo.
    const std::int64_t recordId = host.current().id;
    ContentDialogResult answer = ContentDialogResult::None;
    {
        ScopedDialog question(host.window());
        question->setTitle(QStringLiteral("Are you sure you want to delete this image?"));
        question->setPrimaryButtonText(QStringLiteral("Yes"));
        question->setCloseButtonText(QStringLiteral("Cancel"));
        question->setDefaultButton(ContentDialogButton::Close);
        answer = co_await host.presenter()(*question);
    }
    if (answer != ContentDialogResult::Primary || host.current().id != recordId) co_return;
    try {
        // Must be read before the store, which replaces the current record and with it the slot's
        // path.
        const std::string oldPath = inspectionFieldText(host.current(), photoField(slot));
        host.storeCurrent(
            [slot](Database& database, const Inspection& current) { return database.deletePhoto(current, slot); });
        const Inspection updated = host.current();
        host.showImages();
        // Runs after the store has succeeded: if storing throws, the file stays for the record
        // that still names it. The check uses the updated record, where the slot no longer holds
        // the old path.
        removeUnreferencedPhotoFile(host.dataFolder(), updated, oldPath);
    } catch (const std::exception& e) {
        host.notify(QStringLiteral("Image deletion failed"), toQString(e.what()));
    }
}

}  // namespace pole::ui
