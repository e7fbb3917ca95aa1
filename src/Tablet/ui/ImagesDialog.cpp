/*
 * Edits the open record's photos in a dialog that is rebuilt after each step. run() keeps a
 * working copy of the slots and their thumbnails, renderStagedPhotos() draws them, and a pressed
 * button leaves its wish in a shared request and closes the dialog. The loop then deletes a photo,
 * or fills the slot through capturePhoto() or importImage(), and shows the dialog again. The model
 * receives the working copy on COMMIT alone.
 */
#include "Tablet/ui/ImagesDialog.h"

#include "Devices/ui/CaptureWindow.h"
#include "Documentation/ImageFile.h"
#include "Documentation/ui/ImageChooser.h"
#include "Documentation/ui/PhotoSlotActions.h"
#include "UI/ui/FileChooser.h"
#include "UI/ui/Widgets.h"

#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace pole::ui {
namespace {

// Both the height asked of the decoder and the fixed height of a photo's row.
constexpr int thumbnailHeight = 150;
// The widest picture a dialog of at most 660 keeps in view beside its margins and scroll bar.
constexpr int thumbnailWidth = 560;

// Records the button's request and closes the dialog it sits in.
void closeWith(QPushButton* button, std::shared_ptr<ImagesDialog::PhotoRequest> request, int slot,
               bool deleteRequested) {
    // The connection shares ownership of the request, so it lives as long as the button. reject()
    // ends the question without COMMIT, which makes run() look at the slot.
    QObject::connect(button, &QPushButton::clicked, button, [button, request, slot, deleteRequested] {
        request->slot = slot;
        request->deleteRequested = deleteRequested;
        if (auto* dialog = qobject_cast<QDialog*>(button->window())) dialog->reject();
    });
}

QPushButton* deleteButton(const std::filesystem::path& programFolder, int slot) {
    auto* button = new GraphicButton(programFolder / "trash_icon.svg", QStringLiteral("Delete image"), 24);
    button->setFixedSize(48, 48);
    button->setToolTip(QStringLiteral("Delete image"));
    // The delete buttons share one name, so the photo's number tells them apart for assistive
    // technology.
    button->setAccessibleDescription(QStringLiteral("Photo %1").arg(slot + 1));
    button->setStyleSheet(QStringLiteral("QPushButton, QPushButton:hover, QPushButton:pressed "
                                         "{ background: transparent; border: none; padding: 0; }"));
    return button;
}

}  // namespace

ImagesDialog::ImagesDialog(EditorHost host, PhotoEdits& model, std::filesystem::path programFolder,
                           std::shared_ptr<FileChooser> fileChooser,
                           std::shared_ptr<platform::CameraFrameSource> camera)
    : host_(std::move(host)),
      model_(model),
      programFolder_(std::move(programFolder)),
      fileChooser_(std::move(fileChooser)),
      camera_(std::move(camera)) {}

QCoro::Task<> ImagesDialog::renderStagedPhotos(QWidget* panel, const PhotoSlots& working,
                                                               Thumbnails& thumbnails,
                                                               std::shared_ptr<PhotoRequest> request) {
    // The panel may be destroyed while a thumbnail is being decoded, so it is watched and tested
    // after the wait.
    QPointer<QWidget> target = panel;
    // A photo file that could not be read keeps its slot.
    const int slotCount = 3 - static_cast<int>(std::min<std::size_t>(model_.unreadPhotoCount(), 3));
    // With one unread photo two slots are offered, and with three or more none.
    for (int slot = 0; slot < slotCount; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        // Only the first empty slot gets a button. With slot 0 filled and slot 1 empty, the loop
        // draws the photo and one "IMAGE", then stops at slot 2. This relies on photos being
        // packed from slot 0.
        if (slot > 0 && !working[index - 1]) break;
        if (!working[index]) {
            auto* add = new QPushButton(QStringLiteral("IMAGE"));
            add->setAccessibleName(add->text());
            add->setAccessibleDescription(QStringLiteral("Photo %1").arg(slot + 1));
            add->setMinimumHeight(48);
            closeWith(add, request, slot, false);
            append(target, add);
            continue;
        }
        // Thumbnails outlive the panel, so reopening the dialog decodes just the slots that were
        // filled or replaced since.
        if (!thumbnails[index]) {
            const Thumbnail decoded = co_await decodeThumbnail(working[index]->data, thumbnailHeight);
            if (!decoded.failure.isEmpty())
                throw std::runtime_error("Image preview unavailable: " + toUtf8(decoded.failure));
            thumbnails[index] = decoded.picture;
        }
        if (!target) co_return;
        auto* image = new QLabel;
        image->setAccessibleName(QStringLiteral("Photo %1").arg(slot + 1));
        image->setAlignment(Qt::AlignCenter);
        // The row stays 150 high even when a wide picture has to shrink: 1120 by 150 becomes 560
        // by 75, centred in the row.
        image->setFixedHeight(thumbnailHeight);
        // Uniformly scaled into the row: as high as it may be, no wider than the dialog.
        image->setPixmap(QPixmap::fromImage(
            thumbnails[index]->scaled(QSize(thumbnailWidth, thumbnailHeight), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        append(target, image);
        QPushButton* remove = deleteButton(programFolder_, slot);
        closeWith(remove, request, slot, true);
        append(target, remove);
        target->layout()->setAlignment(remove, Qt::AlignRight);
    }
}

QCoro::Task<> ImagesDialog::run() {
    // Steps below change this copy, so DISMISS loses them and leaves the record's photos as they
    // were.
    PhotoSlots working = model_.photos();
    Thumbnails thumbnails;
    for (;;) {
        // A new request for each showing, so a slot chosen in the last round cannot be taken for a
        // new choice.
        auto request = std::make_shared<PhotoRequest>();
        QWidget* panel = stackPanel(10);
        // Until the scroll area takes the panel over, nothing else owns it, so a failed decode
        // must delete it here.
        try {
            co_await renderStagedPhotos(panel, working, thumbnails, request);
        } catch (...) {
            delete panel;
            throw;
        }
        auto* scroller = new QScrollArea;
        scroller->setWidgetResizable(true);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setWidget(panel);
        const int windowHeight = host_.window ? host_.window->height() : 0;
        // A window 800 high allows 580; a low or absent window still leaves 150.
        scroller->setMaximumHeight(std::max(windowHeight - 220, 150));
        // Shows the whole list when it fits.
        scroller->setMinimumHeight(std::min(panel->sizeHint().height(), scroller->maximumHeight()));
        const ContentDialogResult result = co_await host_.ask(QStringLiteral("Images"), scroller, QStringLiteral("COMMIT"),
                                                        {}, QStringLiteral("DISMISS"), ContentDialogButton::None);
        // The wait may outlast the host; the working copy is then dropped without a commit.
        if (host_.released()) co_return;
        if (result == ContentDialogResult::Primary) {
            model_.commitPhotos(working);
            co_return;
        }
        // Neither COMMIT nor a photo button closed the dialog, so the working copy is discarded.
        if (request->slot < 0) co_return;
        const auto slot = static_cast<std::size_t>(request->slot);
        if (request->deleteRequested) {
            const ContentDialogResult answer =
                co_await host_.ask(QStringLiteral("Are you sure you want to delete this image?"), nullptr,
                             QStringLiteral("Yes"), {}, QStringLiteral("Cancel"), ContentDialogButton::Close);
            if (host_.released()) co_return;
            if (answer == ContentDialogResult::Primary) {
                // Moves the later photos down one slot together with their thumbnails. Deleting
                // slot 0 of A, B, C leaves B, C and an empty last slot, which keeps the photos
                // packed as renderStagedPhotos() needs.
                for (std::size_t i = slot; i + 1 < working.size(); ++i) {
                    working[i] = std::move(working[i + 1]);
                    thumbnails[i] = std::move(thumbnails[i + 1]);
                }
                working.back().reset();
                thumbnails.back().reset();
            }
            // Whether deleted or kept, the photos are shown again.
            continue;
        }
        std::vector<platform::CameraDevice> devices;
        listCameras(devices);
        // Stays 0 when no source is picked; neither branch below runs then and the dialog returns.
        int choice = 0;
        co_await chooseImageSource(devices, choice);
        if (host_.released()) co_return;
        std::string error;
        try {
            if (choice == 1)
                co_await capturePhoto(std::move(devices), request->slot, working, thumbnails, error);
            else if (choice == 2)
                co_await importImage(request->slot, working, thumbnails);
        } catch (const std::exception& failure) {
            // A catch block may not contain co_await, so the text is kept and shown after it.
            error = failure.what();
        }
        if (host_.released()) co_return;
        // The working copy survives the failure, and the loop shows it again after the message.
        if (!error.empty()) co_await host_.message(toQString(error));
        if (host_.released()) co_return;
    }
}

void ImagesDialog::listCameras(std::vector<platform::CameraDevice>& devices) const {
    if (!camera_) return;
    try {
        for (platform::CameraDevice& device : camera_->devices()) devices.push_back(std::move(device));
    } catch (const std::exception&) {  // no camera to offer
    }
}

QCoro::Task<> ImagesDialog::chooseImageSource(const std::vector<platform::CameraDevice>& devices,
                                                             int& choice) {
    const ImageSourceLook look{host_.window, host_.showDialog, programFolder_, false};
    const ImageSource source = co_await askImageSource(look, !devices.empty(), QStringLiteral("Image source"));
    // The enumerator's number is what run() compares with 1 and 2, so renumbering ImageSource
    // would change which source is started.
    if (source != ImageSource::None) choice = static_cast<int>(source);
}

QCoro::Task<> ImagesDialog::capturePhoto(std::vector<platform::CameraDevice> devices, int slot,
                                                        PhotoSlots& working, Thumbnails& thumbnails,
                                                        std::string& error) {
    std::optional<Photo> photo;
    try {
        photo = co_await pole::camera::capture(host_.window, std::move(devices), camera_);
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    // No photo means the capture was given up or failed; the slot then keeps what it had.
    if (!photo || host_.released()) co_return;
    working[static_cast<std::size_t>(slot)] = std::move(*photo);
    // Without this the next showing would reuse a thumbnail that does not belong to the new photo.
    thumbnails[static_cast<std::size_t>(slot)].reset();
}

QCoro::Task<> ImagesDialog::importImage(int slot, PhotoSlots& working, Thumbnails& thumbnails) {
    if (!fileChooser_) throw std::runtime_error("No file dialog is available.");
    const std::optional<std::filesystem::path> file = co_await selectImageDialog(*fileChooser_, host_.window);
    if (!file || host_.released()) co_return;
    const ImageFileRefusals refusals{"Image is larger than 100 MB.", "Select a JPEG or PNG image.",
                                     "Select a JPEG or PNG image."};
    // Read into a local first, so a failure or a released host leaves the slot untouched.
    Photo photo;
    try {
        photo = co_await readImageFileAway(*file, refusals);
    } catch (const std::system_error&) {
        // Replaces the system's own wording. Other exceptions pass through unchanged, and run()
        // shows either kind as a message.
        throw std::runtime_error("A referenced image/drawing file is missing or unreadable.");
    }
    if (host_.released()) co_return;
    working[static_cast<std::size_t>(slot)] = std::move(photo);
    thumbnails[static_cast<std::size_t>(slot)].reset();
}

}  // namespace pole::ui
