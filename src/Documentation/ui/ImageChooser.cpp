/*
 * Fills one photo slot of the current record. chooseImage drives the sequence: it lists the
 * cameras, asks for the source, and lets fillSlot capture a photo or pick a file and read it on a
 * worker thread before store saves it. The user may move to another record during any wait, so the
 * id noted at the start is compared again after each one and a late photo is dropped. Failures
 * while the slot is being filled travel up as exceptions and become a notice in chooseImage.
 */
#include "Documentation/ui/ImageChooser.h"

#include "Devices/ui/CaptureWindow.h"
#include "Documentation/ImageFile.h"
#include "Documentation/PhotoSlots.h"
#include "Documentation/ui/DialogOutcome.h"
#include "Platform/BackgroundJobs.h"
#include "Records/Database.h"
#include "Records/Inspection.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace pole::ui {

namespace {

// A failure of the platform (file dialog, file system, camera service), as
// opposed to a refusal with its own sentence.
struct PlatformFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// No minimum width and an expanding policy let the buttons share a row, whatever their captions
// need.
QPushButton* textChoice(const QString& text, bool enabled) {
    auto* button = new QPushButton(text);
    button->setAccessibleName(text);
    button->setMinimumSize(0, 48);
    button->setContentsMargins(6, 6, 6, 6);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setEnabled(enabled);
    return button;
}

// Stores the photo in the slot of (a copy of) the current record, which
// then becomes the current record.
void store(PhotoHost& host, int slot, const Photo& photo, const QString& done) {
    // Works on a copy, so a throw from savePhoto leaves the current record's fields as they were.
    // The slot's old field is removed from the copy before the photo is saved.
    host.storeCurrent([slot, &photo](Database& database, const Inspection& current) {
        Inspection copy = current;
        copy.fields.erase(photoField(slot));
        database.savePhoto(copy, slot, photo);
        return copy;
    });
    // Reached only when storeCurrent returns; if it throws, the success status is not shown.
    host.showImages();
    host.status(done);
}

QCoro::Task<> fillSlot(PhotoHost& host, int slot, ImageSource choice, std::vector<camera::Device> cameras,
                       std::int64_t recordId) {
    // Compares ids and not objects, because storing replaces the current record with a copy. The
    // host reference stays valid across the waits because chooseImage holds the shared pointer.
    const auto stillCurrent = [&] { return host.current().id == recordId; };
    if (choice == ImageSource::Capture) {
        const std::optional<Photo> photo = co_await camera::capture(host.window(), std::move(cameras), host.camera());
        // Without a photo this ends quietly and the slot keeps its image.
        if (photo && stillCurrent()) store(host, slot, *photo, QStringLiteral("Camera image saved in the local database."));
        co_return;
    }
    std::optional<std::filesystem::path> file;
    try {
        file = co_await selectImageDialog(host.fileChooser(), host.window());
    } catch (const std::exception& e) {
        // Wraps failures of the file dialog alone. Those of readImageFileAway below pass
        // unwrapped, so chooseImage can show a refusal's own sentence without the general prefix.
        throw PlatformFailure(e.what());
    }
    if (!file || !stillCurrent()) co_return;
    const ImageFileRefusals refusals;
    const Photo photo = co_await readImageFileAway(*file, refusals);
    if (stillCurrent()) store(host, slot, photo, QStringLiteral("Image saved in the local database."));
}

}  // namespace

QCoro::Task<ImageSource> askImageSource(const ImageSourceLook& look, bool hasCamera, QString title) {
    ScopedDialog dialog(look.window);
    dialog->setTitle(title);
    // Starts as None, so closing the dialog without a button, as with Esc, counts as a dismissal.
    const auto outcome = dialogOutcome<ImageSource>(dialog, ImageSource::None);
    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    struct Entry {
        ImageSource value;
        QString caption;
        QString name;
        std::filesystem::path picture;
        bool enabled;
    };
    const auto icons = look.assetsFolder / "icons" / "handheld";
    const std::vector<Entry> entries{
        {ImageSource::Capture, QStringLiteral("CAPTURE"), QStringLiteral("Capture image"), icons / "optimized" / "camera.png",
         hasCamera},
        {ImageSource::File, QStringLiteral("FILE"), QStringLiteral("Image from file"), icons / "optimized" / "from file.png", true},
        {ImageSource::None, QStringLiteral("DISMISS"), QStringLiteral("Dismiss"),
         icons / "settingsscreen" / "optimized" / "dismiss.png", true},
    };
    for (const Entry& entry : entries) {
        QPushButton* button = nullptr;
        if (look.handheld) {
            button = graphicButton(entry.picture, entry.name, 80);
            // graphicButton is not given the enabled state, so it is set here; textChoice takes it
            // as an argument.
            button->setEnabled(entry.enabled);
            layout->addWidget(withNote(button, entry.caption, false));
        } else {
            button = textChoice(entry.caption, entry.enabled);
            if (entry.value == ImageSource::Capture) {
                // CAPTURE stands out in blue only when a camera is there; otherwise it is greyed
                // to match its disabled state.
                button->setStyleSheet(hasCamera ? QStringLiteral("QPushButton { background-color: #0067C0; color: white; }")
                                                : QStringLiteral("QPushButton { background-color: white; color: #6E6E6E; }"));
            }
            layout->addWidget(button);
        }
        // The value and the shared outcome are captured by copy, so a click depends neither on the
        // entry list nor on the coroutine's locals.
        QObject::connect(button, &QPushButton::clicked, button,
                         [outcome, value = entry.value] { outcome->finish(value); });
    }
    dialog->setContent(columns(panel, {1, 1, 1}, 8));
    // Has to follow columns(), which takes the panel as its input; deleting a widget also deletes
    // the children it still has.
    delete panel;
    co_await look.presenter(*dialog);
    co_return outcome->take();
}

QCoro::Task<Photo> readImageFileAway(std::filesystem::path file, ImageFileRefusals refusals) {
    using Read = std::pair<std::optional<Photo>, std::exception_ptr>;
    // The worker catches everything and returns it as a value, because QtConcurrent would replace
    // an exception not derived from QException with its own type. This way chooseImage can still
    // tell the failures apart by type.
    QFuture<Read> reading =
        QtConcurrent::run(&platform::backgroundJobs(), [file = std::move(file), refusals = std::move(refusals)] {
            try {
                return Read(readImageFile(file, refusals), nullptr);
            } catch (...) {
                return Read(std::nullopt, std::current_exception());
            }
        });
    auto [photo, failure] = co_await reading;
    // Must come before the photo is used: after a failure the optional is empty.
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*photo);
}

QCoro::Task<std::optional<std::filesystem::path>> selectImageDialog(FileChooser& chooser, QWidget* owner) {
    FileRequest request;
    request.kind = FileRequest::Kind::Open;
    request.title = QStringLiteral("Select image");
    request.typeName = QStringLiteral("JPG and PNG images");
    // File dialogs match patterns case-sensitively here.
    request.patterns = {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                        QStringLiteral("*.JPG"), QStringLiteral("*.JPEG"), QStringLiteral("*.PNG")};
    co_return co_await chooser.choose(owner, std::move(request));
}

Detached chooseImage(std::shared_ptr<PhotoHost> shared, int slot) {
    // The shared pointer is a by-value parameter and so lives in the coroutine frame, which keeps
    // this reference valid until the end even though nobody awaits the coroutine.
    PhotoHost& host = *shared;
    if (host.blocked()) co_return;
    const std::int64_t recordId = host.current().id;
    std::vector<camera::Device> cameras;
    {
        // The inner block releases this hold before the source dialog opens.
        const BusyHold listing = host.holdBusy();
        try {
            // A failed listing does not stop the sequence: cameras stays empty, which disables
            // CAPTURE and leaves FILE available.
            if (const auto camera = host.camera()) cameras = camera->devices();
        } catch (const std::exception&) {  // the list keeps what was read
        }
    }
    if (host.current().id != recordId || !host.onImagesScreen()) co_return;
    const ImageSource choice = co_await askImageSource(host.sourceLook(), !cameras.empty(), QStringLiteral("IMAGE"));
    // The dialog may have been open for long, so the record is checked again before any work
    // starts.
    if (choice == ImageSource::None || host.current().id != recordId) co_return;
    // Declared outside the try block, so the application still counts as busy while the handlers
    // below show their notice.
    const BusyHold working = host.holdBusy();
    try {
        // The handlers run from special to general: system_error and PlatformFailure both derive
        // from std::exception and would lose their prefix if that one came first.
        co_await fillSlot(host, slot, choice, std::move(cameras), recordId);
    } catch (const std::system_error& e) {
        host.notify(QStringLiteral("Image unavailable"),
                    QStringLiteral("Camera or file operation failed. Existing image retained. ") + toQString(e.what()));
    } catch (const PlatformFailure& e) {
        host.notify(QStringLiteral("Image unavailable"),
                    QStringLiteral("Camera or file operation failed. Existing image retained. ") + toQString(e.what()));
    } catch (const std::exception& e) {
        host.notify(QStringLiteral("Image unavailable"), toQString(e.what()));
    }
}

}  // namespace pole::ui
