#pragma once

#include "Documentation/ui/PhotoHost.h"
#include "UI/Detached.h"

#include <QPointer>

#include <cstdint>
#include <string>

class QLabel;

namespace pole::ui {

// Shows the photo of a slot in `image`, the stored bytes before the slot's
// file, decoded away from the UI thread; `container` is kept no wider than
// the picture at a height of 300. A failure goes to the status line as
// "Image preview unavailable: " and the reason, and leaves `image` empty.
Detached loadThumbnail(PhotoHost host, QPointer<QLabel> image, QPointer<QWidget> container, std::int64_t recordId,
                       int slot, std::string path);

// Asks, then removes a slot of the current record: later photos move down,
// the IMAGES screen is rebuilt, and the slot's file is deleted when nothing
// references it and it lies in the record's own media folder. Does nothing
// while the application is busy or a dialog is open, or when the record
// changed meanwhile. Failures are shown under "Image deletion failed".
Detached deletePhoto(PhotoHost host, int slot);

}  // namespace pole::ui
