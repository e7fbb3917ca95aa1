/*
 * Drives the camera window with made-up frames and checks what the awaited capture ends with: a
 * photo, nothing, or an error text. A test starts the coroutine runCapture, which writes its
 * result into the fixture's outcome, and then finds the window as a child of the owner widget.
 * From there it delivers frames by shade, clicks buttons found by accessible name, and reads the
 * status line and the painted preview. The window works through the event loop, so results that
 * arrive later are polled for with waitUntil. Owner, source and outcome are shared with the
 * running coroutine, so a run has to end before they are destroyed.
 */
#include "Devices/QtCameraSource.h"
#include "Devices/ui/CaptureWindow.h"
#include "SyntheticCamera.h"
#include "ScreenTest.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Qt's media device list starts the sound server's client library, which
// keeps its context until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpulse.so\n"; }

namespace {

using namespace norv::test;
using pole::camera::CaptureWindow;

// Starts with the full stop because it is appended straight after the closing parenthesis of a
// failure text.
const QString statusAdvice = QStringLiteral(". Check camera permissions and close other apps using the camera.");

// What one run of the camera window ended with.
struct Outcome {
    bool done = false;
    // Stays empty both after a cancel and after an error; only `error` tells the two apart.
    std::optional<pole::Photo> photo;
    std::string error;
};

// The outcome is a plain pointer and has to outlive the coroutine. Devices and source are taken by
// value, so they stay alive in the coroutine frame while it is suspended.
QCoro::Task<> runCapture(Outcome* outcome, QWidget* owner, std::vector<pole::camera::Device> devices,
                         std::shared_ptr<pole::platform::CameraFrameSource> source) {
    try {
        // A refusal, such as an empty device list, is thrown out of this co_await and becomes text
        // in the handler below.
        outcome->photo = co_await pole::camera::capture(owner, std::move(devices), std::move(source));
    } catch (const std::exception& e) {
        outcome->error = e.what();
    }
    // Set last on both paths, so whoever sees `done` also sees the final photo or error.
    outcome->done = true;
}

// `run` is declared last and therefore destroyed first, while the owner, source and outcome handed
// to it still exist.
struct CameraWindowTest : ScreenTest {
    QWidget owner;
    std::shared_ptr<SyntheticCamera> source = std::make_shared<SyntheticCamera>();
    Outcome outcome;
    std::optional<QCoro::Task<>> run;

    CameraWindowTest() {
        // Entry 0 of the camera list. The window starts with its second size: photos come out at
        // 640x480 unless that format fails to give pictures.
        source->cameras.push_back({{"Front camera", "front"}, {{320, 240}, {640, 480}}, {}, "", 0});
        // Entry 1 cannot be opened; the text here comes back inside the parentheses of the status
        // line.
        source->cameras.push_back({{"Rear camera", "rear"}, {{64, 48}}, {}, "Device or resource busy", 0});
        owner.resize(390, 844);
        owner.show();
    }
    // A test that stops at a failed ASSERT can leave the window open. Rejecting it lets the
    // coroutine finish and write its outcome while the members still exist; without a run there is
    // nothing to wait for.
    ~CameraWindowTest() override {
        if (window()) window()->reject();
        waitUntil([this] { return outcome.done || !run; });
    }

    // Gives null when no window appears in time, so callers check the result before using the
    // other helpers. Calling it again replaces the previous task, which must have finished by
    // then.
    CaptureWindow* start() {
        run.emplace(runCapture(&outcome, &owner, source->devices(), source));
        return waitUntil([this] { return window() != nullptr; }) ? window() : nullptr;
    }
    // Null means that no window exists. The helpers below use the result unchecked and need an
    // open window.
    CaptureWindow* window() const { return owner.findChild<CaptureWindow*>(); }
    // Null when no button has the name, which is how tests tell whether CAPTURE or RETAKE is on
    // offer.
    QPushButton* button(const QString& name) const {
        for (QPushButton* each : window()->findChildren<QPushButton*>()) {
            if (each->accessibleName() == name) return each;
        }
        return nullptr;
    }
    // Takes the first label without an accessible name as the status line, so another unnamed
    // label found earlier would be read instead.
    QString status() const {
        for (QLabel* label : window()->findChildren<QLabel*>()) {
            if (label->accessibleName().isEmpty()) return label->text();
        }
        return {};
    }
    QWidget* preview() const {
        for (QWidget* each : window()->findChildren<QWidget*>()) {
            if (each->accessibleName() == QStringLiteral("Camera preview")) return each;
        }
        return nullptr;
    }
    // The shade of the frame painted in the middle of the preview (a made-up
    // frame is blue `shade`, green one more, red two more); -1 when none is.
    int shownShade() const {
        // Grabbing renders the widget, so this checks what is really painted and not just what was
        // delivered.
        const QColor middle = preview()->grab().toImage().pixelColor(preview()->rect().center());
        const int shade = middle.blue();
        // Shade 40 is painted as blue 40, green 41, red 42. A plain grey background has equal
        // channels and gives -1. Shades above 253 cannot match, since red would pass 255.
        return middle.green() == shade + 1 && middle.red() == shade + 2 ? shade : -1;
    }
    // Delivers frames of the shade until the preview shows one.
    bool showFrame(std::uint8_t shade) {
        // A frame goes out on every poll, so one that comes too early does not spoil the wait.
        // Several frames of the same shade may have been delivered by the time this returns.
        return waitUntil([&] {
            source->deliverFrame(shade);
            return shownShade() == shade;
        });
    }
    bool statusIs(const QString& text) {
        return waitUntil([&] { return status() == text; });
    }
    void pick(int index) {
        QComboBox* list = window()->findChild<QComboBox*>();
        list->setCurrentIndex(index);
        // Qt emits `activated` only for a user's choice, not for setCurrentIndex, so it is emitted
        // by hand. This also reports a choice of the entry that is already current.
        emit list->activated(index);
    }
    bool finished() { return waitUntil([this] { return outcome.done; }); }
    // Waits for the window's next periodic refresh of preview and status.
    bool refreshed() {
        // Only direct children count, which leaves out timers belonging to widgets inside the
        // window.
        QTimer* timer = window()->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        if (!timer) return false;
        QSignalSpy refresh(timer, &QTimer::timeout);
        return refresh.wait(3000);
    }
};

TEST_F(CameraWindowTest, NoCameraFailsBeforeAnyWindow) {
    // Launched directly, because start() would wait for a window that must not appear here.
    run.emplace(runCapture(&outcome, &owner, {}, source));
    ASSERT_TRUE(finished());
    EXPECT_EQ(outcome.error, "No camera is available.");
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_TRUE(source->calls().empty());
}

TEST_F(CameraWindowTest, AMachineWithoutCamerasGetsNoWindow) {
    const auto machine = pole::camera::qtCameraSource();
    const auto devices = machine->devices();
    // With a real camera attached the capture would open a window on it, so the test only runs
    // without one.
    if (!devices.empty()) GTEST_SKIP() << "this machine has a camera";
    run.emplace(runCapture(&outcome, &owner, devices, machine));
    ASSERT_TRUE(finished());
    EXPECT_EQ(outcome.error, "No camera is available.");
    EXPECT_EQ(window(), nullptr);
}

TEST_F(CameraWindowTest, CapturesAndAcceptsAPhotoOfTheFullFrame) {
    CaptureWindow* camera = start();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->windowTitle(), "DWKS NORV - CAMERA");
    // No frame has been delivered yet, so the opening text must still stand.
    EXPECT_EQ(status(), "Opening camera...");
    ASSERT_TRUE(waitUntil([&] { return source->streaming(); }));
    // A running stream is not enough: CAPTURE needs a frame, and ACCEPT needs a held photo.
    EXPECT_FALSE(button("CAPTURE")->isEnabled());
    EXPECT_FALSE(button("ACCEPT")->isEnabled());
    QTest::mouseClick(button("CAPTURE"), Qt::LeftButton);  // before the first frame: nothing
    EXPECT_EQ(button("RETAKE"), nullptr);

    ASSERT_TRUE(showFrame(40));
    EXPECT_TRUE(statusIs("Live camera preview. CAPTURE to take a photo."));
    EXPECT_TRUE(button("CAPTURE")->isEnabled());
    QTest::mouseClick(button("CAPTURE"), Qt::LeftButton);
    EXPECT_TRUE(statusIs("Photo captured. ACCEPT to save, or RETAKE."));
    ASSERT_NE(button("RETAKE"), nullptr);
    EXPECT_TRUE(button("ACCEPT")->isEnabled());

    // Newer frames do not replace the held one, however often the preview
    // refreshes after them.
    for (int i = 0; i < 5; ++i) {
        source->deliverFrame(90);
        ASSERT_TRUE(refreshed());
    }
    // Still the shade from before the capture, although five frames of shade 90 came after it.
    EXPECT_EQ(shownShade(), 40);

    QTest::mouseClick(button("ACCEPT"), Qt::LeftButton);
    ASSERT_TRUE(finished());
    ASSERT_TRUE(outcome.photo);
    EXPECT_EQ(outcome.photo->mime, "image/jpeg");
    const QImage picture = QImage::fromData(outcome.photo->data.data(), static_cast<int>(outcome.photo->data.size()));
    // The photo has the size of the camera's frame, not that of the preview widget.
    EXPECT_EQ(picture.size(), QSize(640, 480));
    // JPEG is lossy, so a blue value from 37 to 43 passes for shade 40.
    EXPECT_NEAR(picture.pixelColor(320, 240).blue(), 40, 3);
    EXPECT_FALSE(source->streaming());
    EXPECT_EQ(window(), nullptr);
}

TEST_F(CameraWindowTest, RetakeGoesBackToTheLivePreview) {
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(showFrame(10));
    QTest::mouseClick(button("CAPTURE"), Qt::LeftButton);
    ASSERT_NE(button("RETAKE"), nullptr);
    QTest::mouseClick(button("RETAKE"), Qt::LeftButton);
    EXPECT_FALSE(button("ACCEPT")->isEnabled());
    ASSERT_NE(button("CAPTURE"), nullptr);
    EXPECT_TRUE(statusIs("Live camera preview. CAPTURE to take a photo."));
    // Far from the first shade of 10, so the accepted photo can only come from the second capture.
    ASSERT_TRUE(showFrame(200));
    QTest::mouseClick(button("CAPTURE"), Qt::LeftButton);
    QTest::mouseClick(button("ACCEPT"), Qt::LeftButton);
    ASSERT_TRUE(finished());
    ASSERT_TRUE(outcome.photo);
    const QImage picture = QImage::fromData(outcome.photo->data.data(), static_cast<int>(outcome.photo->data.size()));
    EXPECT_NEAR(picture.pixelColor(10, 10).blue(), 200, 3);
}

TEST_F(CameraWindowTest, CancelCloseAndEscapeGiveNoPhoto) {
    struct Case {
        const char* name;
        std::function<void(CameraWindowTest&)> close;
    };
    const std::vector<Case> cases{
        {"CANCEL", [](CameraWindowTest& t) { QTest::mouseClick(t.button("CANCEL"), Qt::LeftButton); }},
        {"Esc on the camera list",
         [](CameraWindowTest& t) {
             QComboBox* list = t.window()->findChild<QComboBox*>();
             // The list has the focus, so Esc must close the window even when the key goes to a
             // child widget first.
             list->setFocus();
             QTest::keyClick(list, Qt::Key_Escape);
         }},
        {"the close box", [](CameraWindowTest& t) { t.window()->close(); }},
    };
    for (const Case& c : cases) {
        // Without the reset, `done` from the round before would end the next wait at once.
        outcome = {};
        ASSERT_NE(start(), nullptr) << c.name;
        ASSERT_TRUE(showFrame(30)) << c.name;
        // A photo is held before closing, so the case shows that it is dropped.
        QTest::mouseClick(button("CAPTURE"), Qt::LeftButton);
        c.close(*this);
        ASSERT_TRUE(finished()) << c.name;
        EXPECT_FALSE(outcome.photo) << c.name;
        EXPECT_EQ(outcome.error, "") << c.name;
        EXPECT_FALSE(source->streaming()) << c.name;
        // The window may outlast the outcome for a moment, and the next start() would take the old
        // one for its own.
        EXPECT_TRUE(waitUntil([this] { return window() == nullptr; })) << c.name;
    }
}

TEST_F(CameraWindowTest, FailuresShowOnTheStatusLine) {
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(showFrame(50));
    QTest::mouseClick(button("CAPTURE"), Qt::LeftButton);

    // Another camera that cannot open: the held photo goes, the text stays.
    pick(1);
    EXPECT_EQ(status(), "Open camera failed (Device or resource busy)" + statusAdvice);
    EXPECT_FALSE(button("CAPTURE")->isEnabled());
    EXPECT_FALSE(button("ACCEPT")->isEnabled());
    // The periodic refresh must not write over the failure text.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(refreshed());
    EXPECT_EQ(status(), "Open camera failed (Device or resource busy)" + statusAdvice);

    // Back to the first one: live again.
    pick(0);
    EXPECT_EQ(status(), "Opening camera...");
    ASSERT_TRUE(showFrame(60));
    EXPECT_TRUE(statusIs("Live camera preview. CAPTURE to take a photo."));

    // A held photo survives a stream that fails, and can still be accepted.
    QTest::mouseClick(button("CAPTURE"), Qt::LeftButton);
    ASSERT_TRUE(source->fail("system error 19"));
    EXPECT_TRUE(statusIs("Camera frame failed (system error 19)" + statusAdvice));
    EXPECT_TRUE(button("RETAKE")->isEnabled());
    QTest::mouseClick(button("ACCEPT"), Qt::LeftButton);
    ASSERT_TRUE(finished());
    EXPECT_TRUE(outcome.photo);
}

TEST_F(CameraWindowTest, PickingTheOpenCameraAgainKeepsTheHeldPhoto) {
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(showFrame(30));
    QTest::mouseClick(button("CAPTURE"), Qt::LeftButton);
    // Counts the source calls so far; an equal count after the pick shows that the stream was left
    // alone.
    const auto opened = source->calls().size();
    pick(0);
    EXPECT_EQ(source->calls().size(), opened) << "the camera was not opened again";
    ASSERT_NE(button("RETAKE"), nullptr);
    EXPECT_TRUE(button("ACCEPT")->isEnabled());
    EXPECT_TRUE(statusIs("Photo captured. ACCEPT to save, or RETAKE."));
    QTest::mouseClick(button("ACCEPT"), Qt::LeftButton);
    ASSERT_TRUE(finished());
    ASSERT_TRUE(outcome.photo);
}

TEST_F(CameraWindowTest, AnEndedStreamKeepsItsLastFrame) {
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(showFrame(70));
    ASSERT_TRUE(source->end());
    EXPECT_TRUE(statusIs("Camera disconnected or stopped."));
    // The last frame stays painted, but it can no longer be captured.
    EXPECT_FALSE(button("CAPTURE")->isEnabled());
    EXPECT_EQ(shownShade(), 70);
}

TEST_F(CameraWindowTest, AFormatWithoutPicturesGivesWayToTheNextOne) {
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(waitUntil([this] { return source->streaming(); }));
    // A null picture plays the part of a format that delivers nothing usable.
    ASSERT_TRUE(source->deliver(nullptr));
    // Select 1 is 640x480 and select 0 is 320x240. The stream stops before the new format is
    // selected, and the camera is not opened a second time. The whole log has to match, so an
    // extra call fails the test.
    const std::vector<std::string> reopened{"open front", "select 1", "start", "stop", "select 0", "start"};
    ASSERT_TRUE(waitUntil([&] { return source->calls() == reopened; }));
    ASSERT_TRUE(showFrame(40));
    EXPECT_TRUE(statusIs("Live camera preview. CAPTURE to take a photo."));
    // The frame shown is the 320-wide one: the photo taken of it.
    QTest::mouseClick(button("CAPTURE"), Qt::LeftButton);
    QTest::mouseClick(button("ACCEPT"), Qt::LeftButton);
    ASSERT_TRUE(finished());
    ASSERT_TRUE(outcome.photo);
    const QImage picture = QImage::fromData(outcome.photo->data.data(), static_cast<int>(outcome.photo->data.size()));
    EXPECT_EQ(picture.width(), 320);
}

TEST_F(CameraWindowTest, FitsASmallScreen) {
    CaptureWindow* camera = start();
    ASSERT_NE(camera, nullptr);
    const QRect work = owner.screen()->availableGeometry();
    // The window is at most 800 by 760, or the work area where that is smaller: 390 wide on a
    // 390-wide screen.
    EXPECT_LE(camera->width(), std::min(800, work.width()));
    EXPECT_LE(camera->height(), std::min(760, work.height()));
    camera->resize(390, 844);
    ASSERT_TRUE(showFrame(20));
    for (QPushButton* each : camera->findChildren<QPushButton*>()) {
        EXPECT_GE(each->height(), 48) << each->text().toStdString();
        // A button narrower than its size hint would cut off its text.
        EXPECT_GE(each->width(), each->sizeHint().width()) << each->text().toStdString();
    }
    EXPECT_GE(camera->findChild<QComboBox*>()->height(), 48);
}

}  // namespace
