#pragma once

#include "Documentation/ImageFile.h"
#include "Documentation/ui/PhotoHost.h"
#include "Records/Inspection.h"
#include "UI/Detached.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <optional>

namespace pole::ui {

// "Select image": one JPG or PNG file, or nothing when cancelled.
QCoro::Task<std::optional<std::filesystem::path>> selectImageDialog(FileChooser& chooser, QWidget* owner);

// Where a new photo comes from.
enum class ImageSource { None = 0, Capture = 1, File = 2 };

// The dialog titled `title` that asks for the source of a photo: CAPTURE
// (enabled only with a camera), FILE or DISMISS, as pictures on the
// handheld and as text buttons otherwise. None for DISMISS or Esc.
QCoro::Task<ImageSource> askImageSource(const ImageSourceLook& look, bool hasCamera, QString title);

// readImageFile away from the UI thread (a file may hold 100 MB); its
// failure is rethrown here. Pass the refusals as a named object: g++ 12
// destroys a temporary argument of a co_await twice.
QCoro::Task<Photo> readImageFileAway(std::filesystem::path file, ImageFileRefusals refusals);

// Fills photo slot 1-3 of the current record from the camera or an image
// file, as the "IMAGE" dialog lets the user choose, and stores it in the
// database. Does nothing while the application is busy or a dialog is
// open; a photo meant for a record that is no longer current is dropped.
// Failures are shown under "Image unavailable".
Detached chooseImage(std::shared_ptr<PhotoHost> host, int slot);

}  // namespace pole::ui
