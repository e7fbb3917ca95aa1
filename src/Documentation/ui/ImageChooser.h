#pragma once

#include "Documentation/ui/PhotoHost.h"
#include "UI/Detached.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <optional>

namespace pole::ui {

// "Select image": one JPG or PNG file, or nothing when cancelled.
QCoro::Task<std::optional<std::filesystem::path>> selectImageDialog(FileChooser& chooser, QWidget* owner);

// Fills photo slot 1-3 of the current record from the camera or an image
// file, as the "IMAGE" dialog lets the user choose, and stores it in the
// database. Does nothing while the application is busy or a dialog is
// open; a photo meant for a record that is no longer current is dropped.
// Failures are shown under "Image unavailable".
Detached chooseImage(PhotoHost host, int slot);

}  // namespace pole::ui
