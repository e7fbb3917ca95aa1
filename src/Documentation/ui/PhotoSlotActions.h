#pragma once

#include "Documentation/ui/PhotoHost.h"
#include "UI/Detached.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;

namespace pole::ui {

// A photo decoded for its thumbnail: the picture scaled down to the
// thumbnail height, the photo's own size, and the decoder's complaint when
// it could not be read (then the picture is null).
struct Thumbnail {
    QImage picture;
    QSize fullSize;
    QString failure;
};

// Decodes photo bytes by their content, away from the UI thread, no higher
// than `height`.
QCoro::Task<Thumbnail> decodeThumbnail(std::vector<std::uint8_t> bytes, int height);

// Shows the photo of a slot in `image`, the stored bytes before the slot's
// file, decoded away from the UI thread; `container` is kept no wider than
// the picture at a height of 300. A failure goes to the status line as
// "Image preview unavailable: " and the reason, and leaves `image` empty.
Detached loadThumbnail(std::shared_ptr<PhotoHost> host, QPointer<QLabel> image, QPointer<QWidget> container, std::int64_t recordId,
                       int slot, std::string path);

// Asks, then removes a slot of the current record: later photos move down,
// the IMAGES screen is rebuilt, and the slot's file is deleted when nothing
// references it and it lies in the record's own media folder. Does nothing
// while the application is busy or a dialog is open, or when the record
// changed meanwhile. Failures are shown under "Image deletion failed".
Detached deletePhoto(std::shared_ptr<PhotoHost> host, int slot);

}  // namespace pole::ui
