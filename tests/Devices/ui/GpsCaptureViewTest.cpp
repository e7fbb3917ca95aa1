/*
 * Drives the GPS capture view through its own widgets, as a user would, and checks what it shows
 * and what it passes to its host. The fixture builds a view over fake serial ports, a
 * pseudo-terminal or a fake location source, and its callbacks record the readings and dismissals
 * the tests look at. A typical test creates the view, starts it, waits for the label that proves
 * the wanted state, clicks a button, checks the outcome and closes the view. Display changes are
 * mostly awaited rather than read at once, because the view refreshes from the event loop.
 */
#include "Devices/ui/GpsCaptureView.h"

#include "ButtonImage.h"
#include "Configuration/Folders.h"
#include "Devices/ui/GpsRendering.h"
#include "Devices/ui/SkyPlot.h"
#include "FakeLocationSource.h"
#include "FakeSerialPorts.h"
#include "GpsViewSupport.h"
#include "NmeaCapture.h"
#include "Platform/TermiosSerialPort.h"
#include "PtyReceiver.h"
#include "TestSupport.h"
#include "UI/ui/Widgets.h"
#include "ScreenTest.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using pole::GpsReading;
using pole::ui::GpsCaptureView;
using norv::test::waitUntil;

// Searches the whole widget tree and returns the first exact match, hidden buttons included, or
// null. Because the match is exact, "GPS" does not find "Acquire GPS", and "Dismiss" does not find
// "Dismiss GPS".
QAbstractButton* buttonNamed(QWidget* root, const QString& name) {
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == name) return button;
    }
    return nullptr;
}

// Matches by prefix because the labels go on with text that changes, such as the baud rate or
// counters after "COM4 | Baud:". Hidden labels count too; null when none fits.
QLabel* labelStarting(QWidget* root, const QString& start) {
    for (auto* label : root->findChildren<QLabel*>()) {
        if (label->text().startsWith(start)) return label;
    }
    return nullptr;
}

// Unlike labelStarting, the whole text must match, so a message with anything added to it is not
// found.
QLabel* labelReading(QWidget* root, const QString& text) {
    for (auto* label : root->findChildren<QLabel*>()) {
        if (label->text() == text) return label;
    }
    return nullptr;
}

// Whether the live accuracy box shows a fresh fix; it reads "No valid fix" until one comes.
bool showsFix(QWidget* root) { return labelStarting(root, "COM") && !labelReading(root, "No valid fix"); }

// The second line of the live details, where the view says how the last try went.
QString detailsMessage(QWidget* root, const QString& port) {
    // Sections count from 0, so section 1 is the second line: "COM3 | Baud: Detecting\nNo recent
    // valid fix." gives "No recent valid fix.". Without a details label the result is empty, which
    // lets callers poll before the label exists.
    auto* details = labelStarting(root, port + " | Baud:");
    return details ? details->text().section('\n', 1, 1) : QString();
}

// The failure panel shown over the view, found by its Dismiss button; null when none shows.
QWidget* shownFlyout(QWidget* root) {
    // The visibility test matters because a dismissed panel can still be in the tree with its
    // button.
    auto* close = buttonNamed(root, "Dismiss");
    return close && close->isVisible() ? close->parentWidget() : nullptr;
}

// Whether an accessible object of that name lies under `node`.
bool accessibleNamed(QAccessibleInterface* node, const QString& name) {
    // Searches depth first. The null test also covers children, since Qt may return null for a
    // child that has no accessible object.
    if (!node) return false;
    if (node->text(QAccessible::Name) == name) return true;
    for (int i = 0; i < node->childCount(); ++i) {
        if (accessibleNamed(node->child(i), name)) return true;
    }
    return false;
}

// Runs close() to its end on the event loop; false when it did not end in time.
bool closeView(GpsCaptureView& view, int timeoutMs = 3000) {
    bool closed = false;
    // The view and the flag are parameters, not captures: a coroutine keeps its parameters in its
    // own frame, while captures would go with the temporary lambda at the end of this statement,
    // before close() has finished.
    auto task = [](GpsCaptureView& v, bool& done) -> QCoro::Task<> {
        co_await v.close();
        done = true;
    }(view, closed);
    return waitUntil([&] { return closed; }, timeoutMs);
}

// A complete, valid reading for the record to start with. Tests that need a record without a
// position pass std::nullopt instead.
GpsReading previousReading() {
    GpsReading reading;
    reading.latitude = 44.0;
    reading.longitude = -93.0;
    reading.dateTimeUtc = "2024-01-01T00:00:00Z";
    reading.positionSource = 1;
    return reading;
}

// Holds what the view's callbacks report, so a test can check the host's side as well as the
// display. GoogleTest builds a new fixture for each test, so the counts start at zero, but cases
// looped inside one test share them.
class GpsCaptureViewTest : public norv::test::ScreenTest {
protected:
    // Fills in what a test leaves out: fake ports with no lines added, a callback that records
    // readings in `acquired`, and a record that already has a position. A test that passes its own
    // onAcquired gets nothing in `acquired`.
    std::shared_ptr<GpsCaptureView> make(pole::DeviceSettings settings,
                                         std::shared_ptr<pole::platform::SerialPorts> ports,
                                         std::function<void(GpsReading)> onAcquired = {},
                                         std::optional<GpsReading> previous = previousReading()) {
        if (!onAcquired) onAcquired = [this](GpsReading r) { acquired.push_back(std::move(r)); };
        if (!ports) ports = std::make_shared<norv::test::FakeSerialPorts>();
        // The receiver has to be chosen before the next statement, which moves the settings away.
        auto receiver = pole::GpsReceivers(std::move(ports), location).receiverFor(settings);
        auto view = GpsCaptureView::create(std::move(settings), std::move(previous), std::move(onAcquired),
                                           [this] {
                                               // The count rises before the test's own hook runs,
                                               // so the hook already sees the new value.
                                               ++dismissed;
                                               if (whenDismissed) whenDismissed();
                                           },
                                           {}, std::move(receiver));
        view->root()->resize(390, 700);
        // The window must be shown, as isVisible() is false for any child of a hidden window and
        // the flyout checks depend on it.
        view->root()->show();
        return view;
    }

    // A view in the tablet layout waiting for a location service that never answers.
    std::shared_ptr<GpsCaptureView> askedSilentService() {
        pole::DeviceSettings settings;
        settings.mode = "Tablet";
        // Set before the click below, which is what sends the request.
        location->silent = true;
        auto view = make(settings, nullptr);
        view->start();
        QTest::mouseClick(buttonNamed(view->root(), "GPS"), Qt::LeftButton);
        return view;
    }

    // Shared with the receiver, so a test can set the fix, the error or the silence after the
    // fixture is built, and read the answer count after the view has closed.
    std::shared_ptr<norv::test::FakeLocationSource> location = std::make_shared<norv::test::FakeLocationSource>();
    std::vector<GpsReading> acquired;
    int dismissed = 0;
    std::function<void()> whenDismissed;
};

// The refusal is an exception from create() itself, so no view exists afterwards and there is
// nothing to close.
TEST_F(GpsCaptureViewTest, RefusedUnlessGpsIsOnInAKnownMode) {
    struct Case {
        bool enabled;
        std::string mode;
    };
    // Each case breaks one condition: GPS switched off in a good mode, a known mode in the wrong
    // case, and an unknown mode. The second shows that mode names are case-sensitive.
    for (const Case& c : {Case{false, "Handheld"}, Case{true, "handheld"}, Case{true, "Desktop"}}) {
        pole::DeviceSettings settings;
        settings.gpsEnabled = c.enabled;
        settings.mode = c.mode;
        EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] {
                      GpsCaptureView::create(settings, std::nullopt, {}, {}, {}, {});
                  }),
                  "GPS collection is unavailable in this mode.");
    }
}

// Runs the real termios code against a pseudo-terminal, from opening the port to handing over the
// reading.
TEST_F(GpsCaptureViewTest, SerialCaptureFromAPseudoTerminalReceiverNamesThePort) {
    norv::test::TempDir devices;
    norv::test::PtyReceiver receiver(4800);
    // COM numbers start at 1 and ttyS numbers at 0, so COM12 is looked up as ttyS11 in the
    // temporary device folder.
    receiver.linkAs(devices.path(), "ttyS11");
    auto ports = std::make_shared<pole::platform::TermiosSerialPorts>(devices.path());
    auto settings = norv::test::serialGpsSettings("COM12");
    settings.gpsUereMeters = 2.5;
    auto view = make(settings, ports);
    view->start();
    // The view is not told the rate and has to detect it before a fix can show, hence the longer
    // limit of 10 s.
    ASSERT_TRUE(waitUntil([&] { return showsFix(view->root()); }, 10000));
    // A picture of the live view for a person to look at, when asked for.
    if (std::getenv("NORV_SCREENSHOT_DIR")) {
        ASSERT_TRUE(waitUntil([&] { return labelStarting(view->root(), "~") != nullptr; }));
        norv::test::screenshot(QStringLiteral("gps-capture-view"));
    }

    QTest::mouseClick(buttonNamed(view->root(), "GPS"), Qt::LeftButton);
    // Checked without waiting, because a serial capture hands over the fix it already holds during
    // the click. The assertion also guards the indexing that follows.
    ASSERT_EQ(acquired.size(), 1u);
    EXPECT_EQ(acquired[0].sourceDetail, "COM12");
    EXPECT_TRUE(acquired[0].hasValidCoordinates());
    EXPECT_TRUE(labelStarting(view->root(), "COM12 | Baud: 4800"));

    // Closing while the reader waits for the next bytes ends at once and frees the port.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(closeView(*view, 1000));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1000ms);
    // Opening the port again proves that the view let it go.
    EXPECT_NO_THROW(ports->open("COM12"));
    QTest::mouseClick(buttonNamed(view->root(), "GPS"), Qt::LeftButton);
    // A click after closing must not reach the host, so the count stays at the one reading from
    // before.
    EXPECT_EQ(acquired.size(), 1u);
}

// With no bytes to judge by, the rate stays at "Detecting". A click then has to explain itself and
// leave both the host and the button's look alone.
TEST_F(GpsCaptureViewTest, SilentReceiverKeepsThePreviousCoordinates) {
    norv::test::TempDir devices;
    norv::test::PtyReceiver receiver(0);  // never answers
    receiver.linkAs(devices.path(), "ttyS2");
    auto view = make(norv::test::serialGpsSettings("COM3"),
                     std::make_shared<pole::platform::TermiosSerialPorts>(devices.path()));
    view->start();
    ASSERT_TRUE(waitUntil([&] { return labelStarting(view->root(), "COM3 | Baud: Detecting") != nullptr; }));
    // The style sheet stands for whether the view holds a position; it is saved here to compare
    // after the failed try.
    const QString positionLook = buttonNamed(view->root(), "GPS")->styleSheet();
    QTest::mouseClick(buttonNamed(view->root(), "GPS"), Qt::LeftButton);
    EXPECT_TRUE(acquired.empty());
    const std::string message =
        "No recent valid fix. Previous coordinates retained. No data has come from the serial receiver on COM3.";
    EXPECT_EQ(buttonNamed(view->root(), "GPS")->styleSheet(), positionLook) << "the previous position stays";
    // The message shows in the details at the next refresh.
    EXPECT_TRUE(waitUntil([&] { return detailsMessage(view->root(), "COM3") == QString::fromStdString(message); }));
    EXPECT_TRUE(buttonNamed(view->root(), "GPS")->isEnabled());
    ASSERT_TRUE(closeView(*view));
}

// The host's callback throws. The view must show the exception's text, stay usable, and not count
// the reading as its own.
TEST_F(GpsCaptureViewTest, HostFailureKeepsThePreviousReading) {
    // A record without a position: the buttons look so until a reading is kept.
    auto ports = std::make_shared<norv::test::FakeSerialPorts>();
    ports->add("COM4", {.rate = 4800, .answerRate = 4800, .answer = norv::test::receiverSecond(2.0)});
    QString withoutPosition;
    QString withPosition;
    // Learns both button looks from the view itself instead of fixing style text in the test. Each
    // view is closed before the next one, as they share COM4.
    for (auto [previous, look] : {std::pair{std::optional<GpsReading>(), &withoutPosition},
                                  std::pair{std::optional<GpsReading>(previousReading()), &withPosition}}) {
        auto shown = make(norv::test::serialGpsSettings("COM4"), ports, {}, previous);
        *look = buttonNamed(shown->root(), "GPS")->styleSheet();
        ASSERT_TRUE(closeView(*shown));
    }
    // If the two looks were equal, the later comparison with `withoutPosition` would prove
    // nothing.
    ASSERT_NE(withoutPosition, withPosition);
    // Starts without a position, so a view that wrongly kept the refused reading would change to
    // the other look.
    auto view = make(norv::test::serialGpsSettings("COM4"), ports,
                     [](GpsReading) { throw std::runtime_error("Record is locked."); }, std::nullopt);
    view->start();
    ASSERT_TRUE(waitUntil([&] { return showsFix(view->root()); }, 5000));
    QTest::mouseClick(buttonNamed(view->root(), "GPS"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return detailsMessage(view->root(), "COM4") == "Record is locked."; }));
    EXPECT_EQ(buttonNamed(view->root(), "GPS")->styleSheet(), withoutPosition) << "the refused reading is not kept";
    EXPECT_TRUE(buttonNamed(view->root(), "GPS")->isEnabled());
    ASSERT_TRUE(closeView(*view));
}

// Checks real pixels, since the accuracy colour and the satellite marker cannot be read from label
// text.
TEST_F(GpsCaptureViewTest, GrabbedViewShowsAccuracyColourAndSkyMarker) {
    auto ports = std::make_shared<norv::test::FakeSerialPorts>();
    ports->add("COM4", {.rate = 4800, .answerRate = 4800, .answer = norv::test::receiverSecond(2.0)});
    auto view = make(norv::test::serialGpsSettings("COM4"), ports);
    view->start();
    QLabel* accuracy = nullptr;
    // The lambda also stores the label it finds, so `accuracy` is set once the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (accuracy = labelStarting(view->root(), "2.00 m estimated")) != nullptr; },
                          5000));
    auto* plot = view->root()->findChild<pole::ui::SkyPlot*>();
    // The satellite list may arrive after the fix, so the plot is grabbed only once all three are
    // counted. The line break in the text keeps "In view: 30" from matching.
    ASSERT_TRUE(waitUntil([&] {
        auto* details = labelStarting(view->root(), "COM4 | Baud:");
        return details && details->text().contains("In view: 3\n");
    }));

    const QImage box = accuracy->grab().toImage();
    // A pixel near the corner shows the box's background, clear of the text.
    EXPECT_EQ(QColor(box.pixel(3, 3)), QColor(15, 105, 51));
    // Satellite 12 at the zenith, used in the fix: blue left of its label.
    // The 160 x 160 frame is scaled to the plot's size, centred at its top.
    const QImage sky = plot->grab().toImage();
    // The frame is square and limited by the plot's width, height and preferred width. If the side
    // came to 320 in a plot 390 wide, the marker point would be x = 195 - 14 = 181 and y = 160.
    const double side = std::min({plot->width(), plot->height(), plot->sizeHint().width()});
    const QPoint marker = QPointF(plot->width() / 2.0 - 7 * side / 160, side / 2).toPoint();
    EXPECT_EQ(QColor(sky.pixel(marker)), QColor(0, 88, 190));
    ASSERT_TRUE(closeView(*view));
}

// A failure of the location service opens a panel over the view, whereas serial failures go to the
// details line. The GPS button must be usable again afterwards, and Dismiss must hide the panel.
TEST_F(GpsCaptureViewTest, LocationServiceFailureShowsInAFlyout) {
    pole::DeviceSettings settings;
    settings.mode = "Tablet";
    location->errorText = "Location permission is unavailable or denied.";
    auto view = make(settings, nullptr);
    view->start();
    QTest::mouseClick(buttonNamed(view->root(), "GPS"), Qt::LeftButton);
    QWidget* flyout = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (flyout = shownFlyout(view->root())) != nullptr; }));
    EXPECT_TRUE(labelStarting(flyout,
                              "GPS unavailable. Previous coordinates retained. "
                              "Location permission is unavailable or denied."));
    EXPECT_TRUE(acquired.empty());
    EXPECT_TRUE(buttonNamed(view->root(), "GPS")->isEnabled());
    QTest::mouseClick(buttonNamed(flyout, "Dismiss"), Qt::LeftButton);
    EXPECT_FALSE(flyout->isVisible());
    ASSERT_TRUE(closeView(*view));
}

// The click alone sends the request; start() is not called in this test.
TEST_F(GpsCaptureViewTest, LocationServiceReadingGoesToTheHost) {
    pole::DeviceSettings settings;
    settings.mode = "Tablet";
    location->fix = pole::platform::LocationFix{45.5, -93.5, 8.0, 1710092730900, pole::platform::LocationMethod::WiFi};
    auto view = make(settings, nullptr);
    QTest::mouseClick(buttonNamed(view->root(), "GPS"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !acquired.empty(); }));
    // A Wi-Fi fix is stored as position source 4, while the serial readings in these tests carry
    // 1.
    EXPECT_EQ(acquired[0].positionSource, 4);
    // The fix time is in milliseconds and its fraction is cut, not rounded: 1710092730900 ends in
    // 30.9 s and is stored as second 30.
    EXPECT_EQ(acquired[0].dateTimeUtc, "2024-03-10T17:45:30Z");
    ASSERT_TRUE(closeView(*view));
    // The buttons' dismiss calls nothing once closed.
    QTest::mouseClick(buttonNamed(view->root(), "BACK"), Qt::LeftButton);
    EXPECT_EQ(dismissed, 0);
}

// Checks the pictures and names of the handheld layout, which uses image buttons, first for each
// kind of stored position and then after a capture.
TEST_F(GpsCaptureViewTest, HandheldButtonsFollowThePositionAndTheCapture) {
    pole::DeviceSettings settings;
    settings.mode = "Handheld";
    location->fix = pole::platform::LocationFix{45.5, -93.5, 8.0, 1710092730900, pole::platform::LocationMethod::WiFi};
    const std::filesystem::path assets = pole::assetsDirectory();
    const auto icons = assets / "icons" / "handheld";
    struct Case {
        std::optional<GpsReading> reading;
        std::filesystem::path image;
    };
    // A position that is present but invalid, as latitude ends at 90. It has a picture of its own,
    // different from those for no position and for a good one.
    GpsReading outOfRange = previousReading();
    outOfRange.latitude = 91.0;
    for (const Case& c : {Case{std::nullopt, icons / "optimized" / "get gps alt.png"},
                          Case{previousReading(), icons / "optimized" / "get gps alt 2.png"},
                          Case{outOfRange, icons / "optimized" / "get gps.png"}}) {
        auto view = GpsCaptureView::create(settings, c.reading, {}, {}, assets, pole::locationGpsReceiver(location));
        // Takes the first graphic button in the tree; the accessible name checked below confirms
        // that it is the acquire button.
        auto* acquire = view->root()->findChild<pole::ui::GraphicButton*>();
        ASSERT_TRUE(acquire);
        EXPECT_TRUE(norv::test::showsImage(*acquire, c.image)) << c.image;
        EXPECT_EQ(acquire->accessibleName(), "Acquire GPS");
    }

    auto view = GpsCaptureView::create(
        settings, std::nullopt, [this](GpsReading r) { acquired.push_back(r); }, {}, assets, pole::locationGpsReceiver(location));
    // The cast leaves a null pointer null, so the assertion below still catches a missing button.
    auto* dismiss = static_cast<pole::ui::GraphicButton*>(buttonNamed(view->root(), "Dismiss GPS"));
    ASSERT_TRUE(dismiss);
    EXPECT_TRUE(norv::test::showsImage(*dismiss, icons / "settingsscreen" / "optimized" / "dismiss.png"));
    QTest::mouseClick(buttonNamed(view->root(), "Acquire GPS"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !acquired.empty(); }));
    // Once a reading is taken, the same button changes its name, tooltip and picture together to
    // say that leaving saves.
    EXPECT_EQ(dismiss->accessibleName(), "Save and go back");
    EXPECT_EQ(dismiss->toolTip(), "Save and go back");
    EXPECT_TRUE(norv::test::showsImage(*dismiss, icons / "settingsscreen" / "optimized" / "Save Back alt.png"));
    ASSERT_TRUE(closeView(*view));
}

// Closes the view while a request is open. It must end within 500 ms although the service never
// replies, and the abandoned request must leave no panel and no reading.
TEST_F(GpsCaptureViewTest, ClosingDuringALocationRequestShowsNothing) {
    auto view = askedSilentService();
    ASSERT_FALSE(buttonNamed(view->root(), "GPS")->isEnabled());
    ASSERT_TRUE(closeView(*view, 500));
    // Lets the request finish before the checks below; made earlier, they could miss a panel that
    // opens late.
    ASSERT_TRUE(waitUntil([&] { return *location->answers == 1; }));
    // No such button may exist at all, not even a hidden one.
    EXPECT_FALSE(buttonNamed(view->root(), "Dismiss"));
    EXPECT_TRUE(acquired.empty());
    EXPECT_TRUE(closeView(*view, 500));  // twice is fine
}

// Uses the real Qt location source with a factory that yields no position source, as on a system
// without one. It builds the view directly because make() always supplies the fake source.
TEST_F(GpsCaptureViewTest, WithoutALocationServiceTheViewSaysSo) {
    pole::DeviceSettings settings;
    settings.mode = "Tablet";
    auto view = GpsCaptureView::create(
        settings, std::nullopt, [this](GpsReading r) { acquired.push_back(r); }, {}, {},
        pole::locationGpsReceiver(
            pole::platform::qtLocationSource([](QObject*) -> QGeoPositionInfoSource* { return nullptr; })));
    // make() normally shows the window; here the test must, or the flyout would never count as
    // visible.
    view->root()->show();
    QTest::mouseClick(buttonNamed(view->root(), "GPS"), Qt::LeftButton);
    QWidget* flyout = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (flyout = shownFlyout(view->root())) != nullptr; }));
    EXPECT_TRUE(labelStarting(flyout,
                              "GPS unavailable. Previous coordinates retained. "
                              "The location service is unavailable on this system."));
    ASSERT_TRUE(closeView(*view));
}

// Checks an order: the port is released first, and only then is the host told.
TEST_F(GpsCaptureViewTest, DismissClosesThenTellsTheHost) {
    auto ports = std::make_shared<norv::test::FakeSerialPorts>();
    ports->add("COM4", {.rate = 4800, .answerRate = 4800, .answer = norv::test::receiverSecond(2.0)});
    auto view = make(norv::test::serialGpsSettings("COM4", "Handheld"), ports);
    view->start();
    // The port has to be open before the click, or finding it closed later would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return ports->isOpen("COM4"); }));
    // Left empty until the host is told. An empty optional does not equal false, so the check
    // below also fails if the hook never ran.
    std::optional<bool> portOpenWhenTold;
    whenDismissed = [&] { portOpenWhenTold = ports->isOpen("COM4"); };
    QTest::mouseClick(buttonNamed(view->root(), "BACK"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dismissed == 1; }));
    // The view had closed and let the port go before the host heard of it.
    EXPECT_EQ(portOpenWhenTold, false);
    EXPECT_FALSE(ports->isOpen("COM4"));
}

// Each case puts COM4 in a different state and expects the message to give that state as the
// reason, after the same opening words.
TEST_F(GpsCaptureViewTest, SerialFailureSaysWhatTheReceiverDid) {
    struct Case {
        const char* what;
        norv::test::FakeLine line;
        std::string reason;
    };
    const std::string prefix = "No recent valid fix. Previous coordinates retained. ";
    const Case cases[] = {
        {"no such port", {.openError = ENOENT}, "The serial port COM4 could not be opened: no such port on this machine."},
        {"port held", {.openError = EBUSY}, "The serial port COM4 could not be opened: another program is using it."},
        {"silent receiver", {.rate = 4800}, "No data has come from the serial receiver on COM4."},
        {"no fix yet",
         {.rate = 4800, .answerRate = 4800, .answer = norv::test::nmea::noFixGga},
         "The serial receiver on COM4 sends data but has no position fix."},
    };
    for (const Case& c : cases) {
        auto ports = std::make_shared<norv::test::FakeSerialPorts>();
        ports->add("COM4", c.line);
        auto view = make(norv::test::serialGpsSettings("COM4"), ports);
        view->start();
        // Clicking too early could give the reason for an earlier state, so each kind of case
        // waits for its own evidence: a failed open, a counted sentence, or an open port.
        if (c.line.openError) {
            // The count of opens is needed because the port is also closed before the first try.
            ASSERT_TRUE(waitUntil([&] { return ports->opens("COM4") == 1 && !ports->isOpen("COM4"); })) << c.what;
        } else if (!c.line.answer.empty()) {
            ASSERT_TRUE(waitUntil([&] {
                // Here the rate has been detected and one valid sentence counted, so data is known
                // to arrive, though it carries no fix.
                auto* details = labelStarting(view->root(), "COM4 | Baud: 4800");
                return details && details->text().contains("Valid NMEA: 1");
            }, 5000)) << c.what;
        } else {
            ASSERT_TRUE(waitUntil([&] { return ports->isOpen("COM4"); })) << c.what;
        }
        QTest::mouseClick(buttonNamed(view->root(), "GPS"), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] {
            return detailsMessage(view->root(), "COM4") == QString::fromStdString(prefix + c.reason);
        })) << c.what << ": " << detailsMessage(view->root(), "COM4").toStdString();
        EXPECT_TRUE(acquired.empty()) << c.what;
        ASSERT_TRUE(closeView(*view));
    }
}

// Uses the silent service so that the request is still open while the progress display is
// examined.
TEST_F(GpsCaptureViewTest, LocationRequestShowsTheSecondsLeft) {
    auto view = askedSilentService();
    ASSERT_FALSE(buttonNamed(view->root(), "GPS")->isEnabled());
    auto* bar = view->root()->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // The request is given 30 seconds. The number left depends on when the test looks, so only the
    // words around it are checked below.
    EXPECT_EQ(bar->maximum(), 30);
    // The bar's name carries who is asked and what is left, for a reader that sees no bar.
    EXPECT_TRUE(bar->accessibleName().startsWith("Asking the system location service for a position: "))
        << bar->accessibleName().toStdString();
    EXPECT_TRUE(bar->accessibleName().endsWith(" s left")) << bar->accessibleName().toStdString();
    auto* words = labelStarting(view->root(), "Asking the system location service");
    ASSERT_NE(words, nullptr);
    // The visible words and the name given to assistive technology must not drift apart.
    EXPECT_EQ(words->accessibleName(), words->text());
    norv::test::screenshot(QStringLiteral("gps-location-asking"));
    ASSERT_TRUE(closeView(*view, 500));
    // Closing ends the request, so its progress bar has to go as well.
    EXPECT_FALSE(bar->isVisible());
}

// Goes through the three failures the platform layer has texts for, and checks the full sentence
// both on the panel and in the accessibility tree.
TEST_F(GpsCaptureViewTest, LocationFailureNamesTheServiceAndWhy) {
    struct Case {
        const char* errorText;
        std::string shown;
    };
    const std::string prefix = "GPS unavailable. Previous coordinates retained. ";
    for (const Case& c : {Case{pole::platform::locationDeniedText, "Location permission is unavailable or denied."},
                          Case{pole::platform::locationUnavailableText,
                               "The location service is unavailable on this system."},
                          Case{pole::platform::locationTimeoutText,
                               "The location service timed out without finding a position."}}) {
        pole::DeviceSettings settings;
        settings.mode = "Tablet";
        // The source is shared by all the cases, so its error is replaced before each view sends
        // its request.
        location->errorText = c.errorText;
        auto view = make(settings, nullptr);
        QTest::mouseClick(buttonNamed(view->root(), "GPS"), Qt::LeftButton);
        QWidget* flyout = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (flyout = shownFlyout(view->root())) != nullptr; }));
        // Matches the whole text, so the panel may add nothing to the sentence.
        EXPECT_TRUE(labelReading(flyout, QString::fromStdString(prefix + c.shown)));
        // Assistive technology reaches the sentence from the view's window.
        EXPECT_TRUE(accessibleNamed(QAccessible::queryAccessibleInterface(view->root()),
                                    QString::fromStdString(prefix + c.shown)));
        // Closes each view before the next case, so that only one is in use at a time.
        ASSERT_TRUE(closeView(*view));
    }
}

}  // namespace
