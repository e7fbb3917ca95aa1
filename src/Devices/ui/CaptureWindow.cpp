/*
 * Lets the user take one photo from a live camera. capture shows the window and waits until it
 * finishes; meanwhile a timer runs tick, which reads the Reader's shared state under its mutex and
 * brings the status line, the buttons and the preview into line with it. CAPTURE holds one frame
 * while the stream goes on, and ACCEPT encodes that held frame and finishes the window with it as
 * the result.
 */
#include "Devices/ui/CaptureWindow.h"

#include "Devices/JpegEncoder.h"
#include "Devices/ui/CameraPreview.h"

#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace pole::camera {

namespace {

const QString openingText = QStringLiteral("Opening camera...");
const QString liveText = QStringLiteral("Live camera preview. CAPTURE to take a photo.");
const QString capturedText = QStringLiteral("Photo captured. ACCEPT to save, or RETAKE.");

QPushButton* button(const QString& text, QWidget* parent) {
    auto* result = new QPushButton(text, parent);
    result->setAccessibleName(text);
    result->setMinimumHeight(48);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    result->setAutoDefault(false);
    return result;
}

// The accessible name changes with the text, so a screen reader does not announce the old caption.
void setButtonText(QPushButton* target, const QString& text) {
    target->setText(text);
    target->setAccessibleName(text);
}

// 800 x 760 or the work area, whichever is smaller, centred in it; never
// smaller than 320 x 400 or the work area.
void place(QDialog& window, QWidget* owner) {
    QScreen* screen = owner != nullptr && owner->screen() != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 760);
    window.setMinimumSize(std::min(work.width(), 320), std::min(work.height(), 400));
    // A work area of 1280 x 720 gives a window of 800 x 720, placed 240 pixels from its left edge
    // and at its top.
    const QSize size(std::min(800, work.width()), std::min(760, work.height()));
    window.resize(size);
    window.move(work.left() + (work.width() - size.width()) / 2, work.top() + (work.height() - size.height()) / 2);
}

}  // namespace

CaptureWindow::CaptureWindow(QWidget* owner, std::vector<Device> devices, platform::CameraFrameSource& source,
                             Clock clock)
    : QDialog(owner), devices_(std::move(devices)), source_(&source), clock_(std::move(clock)) {
    setWindowTitle(QStringLiteral("DWKS NORV - CAMERA"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    list_ = new QComboBox(this);
    list_->setAccessibleName(QStringLiteral("Camera"));
    list_->setMinimumHeight(48);
    for (const Device& device : devices_) list_->addItem(QString::fromStdString(device.name));
    layout->addWidget(list_);

    status_ = new QLabel(openingText, this);
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setMinimumHeight(52);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(status_);

    preview_ = new CameraPreview(this);
    preview_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(preview_, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    capture_ = button(QStringLiteral("CAPTURE"), this);
    accept_ = button(QStringLiteral("ACCEPT"), this);
    cancel_ = button(QStringLiteral("CANCEL"), this);
    for (QPushButton* each : {capture_, accept_, cancel_}) buttons->addWidget(each, 1);
    layout->addLayout(buttons);
    // There is nothing to capture until tick finds a frame, and nothing to accept until one is
    // held.
    capture_->setEnabled(false);
    accept_->setEnabled(false);

    // Picking the camera that is open already changes nothing (a held photo
    // stays); only a change of camera, or a retry of one that failed, opens.
    connect(list_, &QComboBox::activated, this, [this](int index) {
        if (index != openIndex_ || !reader_) openCamera(index);
    });
    connect(capture_, &QPushButton::clicked, this, [this] { captureOrRetake(); });
    connect(accept_, &QPushButton::clicked, this, [this] { acceptPhoto(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    timer_ = new QTimer(this);
    timer_->setInterval(33);
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_->start();
    place(*this, owner);
}

// The camera is closed before anything else goes.
CaptureWindow::~CaptureWindow() { reader_.reset(); }

void CaptureWindow::setStatus(const QString& text) {
    if (status_->text() != text) status_->setText(text);
}

void CaptureWindow::dropHeldPhoto() {
    held_.reset();
    accept_->setEnabled(false);
    setButtonText(capture_, QStringLiteral("CAPTURE"));
}

void CaptureWindow::openCamera(int index) {
    openIndex_ = index;
    // The old reader goes before the new one is made, so the window never holds two cameras at
    // once and the same device can be opened again.
    reader_.reset();
    dropHeldPhoto();
    actionText_.clear();
    errorText_.clear();
    setStatus(openingText);
    try {
        // An index outside the list takes the same way as a camera that will not open and ends as
        // a status text.
        if (index < 0 || static_cast<std::size_t>(index) >= devices_.size()) {
            throw std::out_of_range("No camera is selected.");
        }
        reader_ = std::make_unique<Reader>(*source_, clock_);
        reader_->startReader(devices_[static_cast<std::size_t>(index)]);
    } catch (const std::exception& e) {
        errorText_ = QString::fromStdString(e.what());
        setStatus(errorText_);
        // An empty reader_ is what lets the user retry by picking the same list entry again.
        reader_.reset();
    }
    tick();
}

// The lock covers only the copy of the pointer. The frame is const and kept alive by the copy, so
// it can be painted or encoded without the lock.
std::shared_ptr<const Frame> CaptureWindow::latestFrame() const {
    if (!reader_) return nullptr;
    const std::lock_guard lock(reader_->state()->mutex);
    return reader_->state()->latest;
}

void CaptureWindow::tick() {
    bool live = false;
    if (reader_) {
        reader_->fallBack();
        QString streamError;
        {
            // Error and frame are read under one lock, so they belong to the same moment; the
            // widgets are touched after its release.
            const std::lock_guard lock(reader_->state()->mutex);
            streamError = QString::fromStdString(reader_->state()->error);
            live = reader_->state()->latest != nullptr;
        }
        if (!streamError.isEmpty()) {
            errorText_ = streamError;
            setStatus(errorText_);
            // A failed stream may still have its last frame, which must not be offered for
            // capture.
            live = false;
        }
    }
    // A held photo keeps the button enabled even when the stream has failed, because it then means
    // RETAKE.
    capture_->setEnabled(live || held_);
    // Without the tests for waiting failures, the next tick would replace their text after 33 ms.
    if (live && errorText_.isEmpty() && actionText_.isEmpty()) setStatus(held_ ? capturedText : liveText);
    preview_->showFrame(held_ ? held_ : latestFrame());
}

void CaptureWindow::captureOrRetake() {
    actionText_.clear();
    if (held_) {
        dropHeldPhoto();
    } else if (reader_) {
        // Before the first frame arrives this is null; then nothing is held and the button stays
        // CAPTURE.
        held_ = latestFrame();
        if (held_) {
            accept_->setEnabled(true);
            setButtonText(capture_, QStringLiteral("RETAKE"));
        }
    }
    tick();
}

void CaptureWindow::acceptPhoto() {
    if (!held_) return;
    try {
        // The result must be set before done, because finishing the dialog resumes capture, which
        // reads it. When encoding throws, the window stays open with the photo still held, so
        // ACCEPT can be pressed again.
        result_ = encodeJpeg(*held_);
        done(QDialog::Accepted);
    } catch (const std::exception& e) {
        actionText_ = QString::fromStdString(e.what());
        setStatus(actionText_);
    }
}

QCoro::Task<std::optional<Photo>> capture(QWidget* owner, std::vector<Device> devices,
                                          std::shared_ptr<platform::CameraFrameSource> source) {
    if (devices.empty()) throw std::runtime_error("No camera is available.");
    // The window keeps only a bare pointer to the source; the shared_ptr parameter, held by the
    // coroutine, keeps it alive. The QPointer turns null if the owner destroys the window during
    // the wait, hence the checks before later uses.
    QPointer<CaptureWindow> window = new CaptureWindow(owner, std::move(devices), *source);
    window->open();
    // The first camera opens once the window is on the screen.
    QTimer::singleShot(0, window, [window] {
        if (window) window->openCamera(0);
    });
    co_await qCoro(window.data(), &QDialog::finished);
    std::optional<Photo> result;
    if (window) {
        // Copied out before the window is deleted; it is empty unless ACCEPT stored a photo.
        result = window->result();
        delete window.data();
    }
    co_return result;
}

}  // namespace pole::camera
