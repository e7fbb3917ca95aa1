/*
 * Fills the photo slots of a record from a camera or an image file. The camera list decides
 * whether the source question offers a camera, and the answer leads to a capture or an import.
 * Both put the photo into the caller's working slots and clear the thumbnail of that slot. The
 * slots, thumbnails and output values are references used after a wait, so the caller must keep
 * them alive until the task ends.
 */
#include "Tablet/ui/NativeTabletWorkspace.h"

#include "Devices/ui/CaptureWindow.h"
#include "Documentation/ImageFile.h"
#include "Documentation/ui/ImageChooser.h"
#include "UI/ui/FileChooser.h"

#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace pole::ui {

// A null camera service or an exception while listing adds no device, and the caller simply has no
// camera to offer.
void NativeTabletWorkspace::State::listCameras(std::vector<platform::CameraDevice>& devices) const {
    if (!context.services.camera) return;
    try {
        for (platform::CameraDevice& device : context.services.camera->devices()) devices.push_back(std::move(device));
    } catch (const std::exception&) {  // no camera to offer
    }
}

QCoro::Task<> NativeTabletWorkspace::State::chooseImageSource(const std::vector<platform::CameraDevice>& devices,
                                                             int& choice) {
    const auto self = shared_from_this();
    PhotoHost host;
    host.window = context.window;
    host.assetsFolder = context.programFolder;
    host.handheld = false;
    host.presenter = context.showDialog;
    const ImageSource source = co_await askImageSource(host, !devices.empty(), QStringLiteral("Image source"));
    // On None the caller's choice keeps the value it came with.
    if (source != ImageSource::None) choice = static_cast<int>(source);
}

QCoro::Task<> NativeTabletWorkspace::State::capturePhoto(std::vector<platform::CameraDevice> devices, int slot,
                                                        PhotoSlots& working, Thumbnails& thumbnails,
                                                        std::string& error) {
    const auto self = shared_from_this();
    std::optional<Photo> photo;
    try {
        photo = co_await pole::camera::capture(context.window, std::move(devices), context.services.camera);
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    // A failed or cancelled capture leaves the slot's old photo in place; only a failure also
    // fills error.
    if (!photo || released) co_return;
    working[static_cast<std::size_t>(slot)] = std::move(*photo);
    thumbnails[static_cast<std::size_t>(slot)].reset();
}

QCoro::Task<> NativeTabletWorkspace::State::importImage(int slot, PhotoSlots& working, Thumbnails& thumbnails) {
    const auto self = shared_from_this();
    if (!context.services.fileChooser) throw std::runtime_error("No file dialog is available.");
    const std::optional<std::filesystem::path> file = co_await selectImageDialog(*context.services.fileChooser, context.window);
    if (!file || released) co_return;
    const ImageFileRefusals refusals{"Image is larger than 100 MB.", "Select a JPEG or PNG image.",
                                     "Select a JPEG or PNG image."};
    Photo photo;
    try {
        photo = co_await readImageFileAway(*file, refusals);
    } catch (const std::system_error&) {
        throw std::runtime_error("A referenced image/drawing file is missing or unreadable.");
    }
    // Reading the file is a second wait, so the release is checked again before the slots are
    // touched.
    if (released) co_return;
    working[static_cast<std::size_t>(slot)] = std::move(photo);
    thumbnails[static_cast<std::size_t>(slot)].reset();
}

}  // namespace pole::ui
