#pragma once

#include "Platform/CameraFrameSource.h"
#include "Records/Inspection.h"
#include "Tablet/RecordEditing.h"
#include "Tablet/ui/EditorHost.h"

#include <QImage>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pole::ui {

class FileChooser;

// The open record's photo slots: a working copy with thumbnails, filled
// from the camera or a file and emptied slot by slot, the record's on
// COMMIT. Both sources may be null: no camera is listed, the file picker
// fails.
class ImagesDialog {
public:
    ImagesDialog(EditorHost host, PhotoEdits& model, std::filesystem::path programFolder,
                 std::shared_ptr<FileChooser> fileChooser, std::shared_ptr<platform::CameraFrameSource> camera);

    QCoro::Task<> run();

    // The button of the dialog that closed it: the slot to add to or
    // delete; -1 for none.
    struct PhotoRequest {
        int slot = -1;
        bool deleteRequested = false;
    };

private:
    // Decoded pictures of the working copy, 150 high.
    using Thumbnails = std::array<std::optional<QImage>, 3>;
    // Fills the dialog's panel: each photo from slot 1 up with its delete
    // button, then "IMAGE" for the first empty slot. Decodes the thumbnails
    // it lacks; throws when photo bytes cannot be decoded.
    QCoro::Task<> renderStagedPhotos(QWidget* panel, const PhotoSlots& working, Thumbnails& thumbnails,
                                     std::shared_ptr<PhotoRequest> request);
    // Appends the video-capture devices; a failure ends the list silently.
    void listCameras(std::vector<platform::CameraDevice>& devices) const;
    // "Image source": sets 1 for CAPTURE, 2 for FILE, leaves `choice` otherwise.
    QCoro::Task<> chooseImageSource(const std::vector<platform::CameraDevice>& devices, int& choice);
    // Fills the slot with an accepted camera photo; a failure of the camera
    // goes to `error`.
    QCoro::Task<> capturePhoto(std::vector<platform::CameraDevice> devices, int slot, PhotoSlots& working,
                               Thumbnails& thumbnails, std::string& error);
    // Fills the slot with a picked JPEG or PNG file; refusals are thrown.
    QCoro::Task<> importImage(int slot, PhotoSlots& working, Thumbnails& thumbnails);

    EditorHost host_;
    PhotoEdits& model_;
    std::filesystem::path programFolder_;
    std::shared_ptr<FileChooser> fileChooser_;
    std::shared_ptr<platform::CameraFrameSource> camera_;
};

}  // namespace pole::ui
