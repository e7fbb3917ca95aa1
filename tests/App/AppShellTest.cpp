/*
 * Checks the shell around the screens: window title and status line, icon, ribbon, page layout,
 * closing, and window placement and proportions. Tests of a single part build their own host, menu
 * bar or window, while the others press through the running application by its button names and
 * read the window back. Layout changes go through one helper that ends on the layout's home, so
 * later checks start from a known screen. Window sizes, log text and sync progress arrive through
 * the event loop or another thread, so these tests wait for a condition before they compare.
 */
#include "AppFixture.h"
#include "RecordFlowFixture.h"
#include "RecordSteps.h"
#include "App/ui/DocumentationScreen.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/Ribbon.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/TabletScreen.h"
#include "KeyboardProbe.h"
#include "Platform/HttpsTransport.h"
#include "Sync/SyncCredentials.h"
#include "Configuration/Folders.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTest>
#include <QScreen>

#include <atomic>
#include <cmath>
#include <future>
#include <functional>
#include <memory>

namespace {
using norv::test::AppTest;
using norv::test::mainWindow;
using norv::test::PlainScreen;
using norv::test::RecordFlowTest;
using pole::ScreenId;

// A screen host of the test's own, over a window, a status line and a
// keyboard of its own, as the application makes its page; no sync login.
class OwnHost {
public:
    // host_ is handed status_, dialogs_ and inForce_, which are declared above it and so are
    // already constructed here. The body then works in dependency order: the window first, then
    // the line and keyboard, which must exist before they are attached and laid out.
    OwnHost() : host_({status_, dialogs_, inForce_, [] { return false; }, [] { return false; }}) {
        dialogs_.useWindow(std::make_unique<pole::MainWindow>([] { return true; }, [] { return false; }));
        pole::MainWindow* window = dialogs_.window();
        line_ = pole::ui::wrappedText(QString());
        status_.attach(line_);
        keyboard_ = new pole::ui::VirtualKeyboard(pole::Dialogs::keyboardDismissIcon());
        dialogs_.useKeyboard(keyboard_);
        auto* root = new QWidget;
        auto* layout = new QVBoxLayout(root);
        // The stretch of 1 gives the page all spare height, so the keyboard below takes only what
        // it needs and the page shrinks when it comes up.
        layout->addWidget(host_.createPage(line_), 1);
        layout->addWidget(keyboard_->root());
        window->setCentralWidget(root);
        window->resize(390, 844);
        window->show();
    }

    pole::ScreenHost& host() { return host_; }
    pole::StatusLine& status() { return status_; }
    QWidget& window() const { return *dialogs_.window(); }
    QLabel& line() const { return *line_; }
    pole::ui::VirtualKeyboard& keyboard() const { return *keyboard_; }

private:
    pole::StatusLine status_;
    // Handheld settings.
    pole::SettingsInForce inForce_;
    // Built from status_ and inForce_, so it has to stay declared after both.
    pole::Dialogs dialogs_{status_, inForce_};
    // Goes null by itself once the keyboard is deleted; this class never deletes it.
    QPointer<pole::ui::VirtualKeyboard> keyboard_;
    QLabel* line_ = nullptr;
    // Declared last so that it is destroyed first, while the status line, settings and dialogs it
    // was given still exist.
    pole::ScreenHost host_;
};

// Puts the layout in force as the crew does, with the mode button, and
// shows its home.
void useLayout(pole::Mode mode) {
    // A failed ASSERT returns from this helper only; the calling test records the failure and goes
    // on with its next line.
    ASSERT_TRUE(norv::test::switchLayout(mode)) << pole::modeText(mode);
}

TEST_F(AppTest, ScreenFrameSetsTitleAndStatusLine) {
    ASSERT_NE(norv::test::ribbonBar(), nullptr) << "the window content makes the ribbon";
    OwnHost own;
    struct Case {
        const char* label;
        const char* title;
        bool status;
    };
    // The title is not always the label: "ENTER POLE RECORD" becomes "POLE INFO" and "Header Info"
    // becomes "HEADER". A label with no title of its own, such as "Ardvane", is used as it stands
    // and gets the status line. HOME and SETTINGS hide the line.
    for (const Case& c : {Case{"Header Info", "DWKS NORV - HEADER", true}, Case{"HOME", "DWKS NORV - HOME", false},
                          Case{"ENTER POLE RECORD", "DWKS NORV - POLE INFO", true},
                          Case{"SETTINGS", "DWKS NORV - SETTINGS", false}, Case{"Ardvane", "DWKS NORV - Ardvane", true}}) {
        own.host().screenFrame(c.label);
        EXPECT_EQ(own.window().windowTitle(), c.title);
        EXPECT_EQ(!own.line().isHidden(), c.status) << c.label;
    }
}

TEST_F(AppTest, StatusLineIsReadOutWithItsText) {
    // The interface is fetched once and kept over both texts, so the second pass shows that the
    // accessible name follows the label instead of being fixed at the first query.
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(norv::test::statusLabel());
    ASSERT_NE(line, nullptr);
    for (const QString& text : {QString("Unable to open local records: disk I/O error"), QString("Settings saved.")}) {
        norv::test::statusLabel()->setText(text);
        EXPECT_EQ(line->text(QAccessible::Name), text);
    }
}

TEST_F(AppTest, MainWindowCarriesTheProgramIcon) {
    const QImage shipped(pole::ui::toQString((pole::assetsDirectory() / "icons" / "NORV.png").string()));
    ASSERT_FALSE(shipped.isNull());
    const QIcon icon = mainWindow()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Both sides are converted to one pixel format because images in different formats do not
    // compare equal even when they look the same. Asking for the pixmap at the shipped size avoids
    // comparing a scaled copy.
    EXPECT_EQ(icon.pixmap(shipped.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              shipped.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST(Ribbon, ItemsFollowScreenAndSyncState) {
    QMenuBar ribbon;
    QMenu* file = ribbon.addMenu("File");
    QAction* sync = file->addAction("Sync");
    sync->setData(QString("sync"));
    QAction* records = file->addAction("Records");
    records->setData(QString("records"));
    QAction* timesheet = file->addAction("Timesheet");
    timesheet->setData(QString("timesheet"));
    QAction* pdf = file->addAction("PDF");
    pdf->setData(QString("pdf"));
    // Starts disabled so that the update has to enable it; the untagged and numbered items start
    // the same way and must stay disabled.
    pdf->setEnabled(false);
    QAction* untagged = file->addAction("About");
    untagged->setEnabled(false);
    QAction* numbered = file->addAction("Numbered");
    numbered->setData(7);  // not a text: treated as no tag
    numbered->setEnabled(false);
    QMenu* sub = file->addMenu("More");
    sub->menuAction()->setData(QString("records"));
    sub->menuAction()->setEnabled(false);

    // With both flags false on the tablet screen, sync stays visible but cannot be pressed, and
    // records is disabled while timesheet is enabled.
    pole::ui::updateRibbon(&ribbon, ScreenId::Tablet, false, false);
    EXPECT_TRUE(sync->isVisible());
    EXPECT_FALSE(sync->isEnabled()) << "no stored login";
    EXPECT_FALSE(records->isEnabled());
    EXPECT_TRUE(timesheet->isEnabled());
    EXPECT_TRUE(pdf->isEnabled());
    EXPECT_FALSE(untagged->isEnabled());
    EXPECT_FALSE(numbered->isEnabled());
    EXPECT_FALSE(sub->menuAction()->isEnabled()) << "submenus are left alone";

    // The same menu is updated a second time, so each state must be set both ways and not only
    // switched off: records comes back, timesheet is disabled on its own screen, and sync
    // disappears with both flags true.
    pole::ui::updateRibbon(&ribbon, ScreenId::Timesheet, true, true);
    EXPECT_FALSE(sync->isVisible());
    EXPECT_TRUE(records->isEnabled());
    EXPECT_FALSE(timesheet->isEnabled());
}

// A screen's status message stays with that screen: another screen starts
// with an empty line, the same screen built again keeps it.
TEST_F(AppTest, TheStatusLineIsClearedForAnotherScreen) {
    OwnHost own;
    int alive = 0;
    auto text = [&own] { return own.line().text(); };
    own.host().enter<PlainScreen<ScreenId::Settings>>(alive);
    own.status().show(QStringLiteral("Settings saved to settings.xml."));
    own.host().enter<PlainScreen<ScreenId::Settings>>(alive);
    EXPECT_EQ(text(), "Settings saved to settings.xml.") << "rebuilt in place";
    own.host().enter<PlainScreen<ScreenId::Header>>(alive);
    EXPECT_EQ(text(), "");
    // Puts text back first, since the line is already empty and the next check would otherwise
    // pass without any clearing.
    own.status().show(QStringLiteral("Saved locally."));
    own.host().enter<PlainScreen<ScreenId::Images>>(alive);
    EXPECT_EQ(text(), "");
}

TEST_F(AppTest, EnteringAScreenReleasesThePreviousOneAndStartsEmptyAtTheTop) {
    OwnHost own;
    pole::ScreenHost& host = own.host();
    int alive = 0;
    host.enter<PlainScreen<ScreenId::Pole>>(alive);
    // Eighty lines are far more than the 844 high window holds, so the page must scroll. The bar's
    // maximum rises above 0 only after the layout has run, hence the wait before scrolling to the
    // end.
    for (int i = 0; i < 80; ++i) host.addText(QString("line %1").arg(i));
    QScrollBar* bar = host.scroller()->verticalScrollBar();
    ASSERT_TRUE(norv::test::waitUntil([bar] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);
    // A spacing other than the default, left behind on purpose: the next screen must find 12
    // again, not 3.
    host.content()->layout()->setSpacing(3);

    using Notes = PlainScreen<ScreenId::Documentation>;
    Notes& notes = host.enter<Notes>(alive);
    // The counter is shared by all screens entered here, so 1 means the new screen is counted and
    // the old one is gone; 2 would mean both are still held.
    EXPECT_EQ(alive, 1) << "the previous screen is released";
    EXPECT_EQ(host.current(), ScreenId::Documentation);
    EXPECT_EQ(host.shown<Notes>(), &notes);
    EXPECT_EQ(host.shown<PlainScreen<ScreenId::Pole>>(), nullptr);
    EXPECT_EQ(host.content()->layout()->count(), 0);
    EXPECT_EQ(host.content()->layout()->spacing(), 12);
    EXPECT_EQ(bar->value(), 0);

    // A text box a screen keeps for its next visit, out of the panel.
    QLineEdit kept;
    own.keyboard().showFor(&kept);
    ASSERT_TRUE(norv::test::keyboardUp(own.keyboard()));
    host.enter<PlainScreen<ScreenId::Pole>>(alive);
    EXPECT_FALSE(norv::test::keyboardUp(own.keyboard())) << "a new screen hides the keyboard";
    // Releases the last screen with none to follow it, which brings the counter to 0.
    host.leave();
    EXPECT_EQ(alive, 0);
}

TEST_F(RecordFlowTest, TheNotesBrushHoldsForTheLifeOfTheProgram) {
    // The brush toggle of NOTES as the crew finds it.
    const auto notesBrush = []() -> QAbstractButton* {
        // Walks to NOTES on each call and looks the toggle up again, because a button from an
        // earlier visit goes with its screen and must not be kept.
        if (!norv::test::notesFromHome()) return nullptr;
        for (auto* toggle : norv::test::contentPanel()->findChildren<QAbstractButton*>())
            if (toggle->accessibleName() == "Larger Brush") return toggle;
        return nullptr;
    };
    QAbstractButton* larger = notesBrush();
    ASSERT_NE(larger, nullptr);
    ASSERT_FALSE(larger->isChecked());
    QTest::mouseClick(larger, Qt::LeftButton);
    // The std::function wrappers give the two lambdas one common type, which the braced list
    // needs. One round returns from HOME, the other from Settings.
    for (const auto& elsewhere : {std::function<bool()>([] { return norv::test::goHome(); }),
                                  std::function<bool()>([] {
                                      return norv::test::goHome() && norv::test::pressShown("Settings");
                                  })}) {
        ASSERT_TRUE(elsewhere());
        // Proves the notes were really left; otherwise the check below could read the same toggle,
        // still on the page and still checked.
        ASSERT_FALSE(norv::test::showing<pole::DocumentationScreen>());
        QAbstractButton* again = notesBrush();
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->isChecked()) << "the notes screen keeps the larger brush";
    }
}

TEST_F(AppTest, ChromeFollowsLayoutAndScreen) {
    QMenuBar* ribbon = norv::test::ribbonBar();
    ASSERT_NE(ribbon, nullptr);
    useLayout(pole::Mode::Handheld);
    ASSERT_TRUE(norv::test::showing<pole::HomeScreen>());
    // QMargins lists left, top, right, bottom: 10 and 15, then 24 and 24. The tablet layout below
    // drops all margins and spacing, so its form fills the page.
    EXPECT_EQ(norv::test::pageHost()->layout()->contentsMargins(), QMargins(10, 15, 24, 24));
    EXPECT_EQ(norv::test::pageScroller()->widget()->layout()->spacing(), 16);
    EXPECT_TRUE(ribbon->isHidden());

    useLayout(pole::Mode::Tablet);
    ASSERT_TRUE(norv::test::showing<pole::TabletScreen>());
    EXPECT_EQ(norv::test::pageHost()->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(norv::test::pageScroller()->widget()->layout()->spacing(), 0);
    EXPECT_EQ(norv::test::pageScroller()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(ribbon->isHidden());
}

// Holds each request to the sync server until released (at the latest when it goes).
class HeldServer {
public:
    // release_ is declared before released_, so the promise exists when its future is taken. The
    // handler captures this object, which is why copying is deleted. It blocks the thread that
    // makes the request, while the test's own thread keeps running events.
    explicit HeldServer(norv::test::FakeHttpsTransport& server) : released_(release_.get_future().share()) {
        server.onRequest = [this](const norv::test::FakeHttpsTransport::Request&) {
            asked_ = true;
            released_.wait();
        };
    }
    // Covers a test that returns early on a failed ASSERT, so that no request is left waiting.
    ~HeldServer() { release(); }
    HeldServer(const HeldServer&) = delete;
    HeldServer& operator=(const HeldServer&) = delete;

    bool asked() const { return asked_; }
    void release() {
        // Setting a promise twice throws, and the destructor calls this again after a test has
        // released by hand. Once released, later requests pass without waiting.
        if (!done_) release_.set_value();
        done_ = true;
    }

private:
    std::promise<void> release_;
    std::shared_future<void> released_;
    // Atomic because the requesting thread writes it while the test's thread polls it.
    std::atomic<bool> asked_{false};
    bool done_ = false;
};

TEST_F(AppTest, CloseIsRefusedWhileSyncRuns) {
    norv::test::writeFile(pole::dataDirectory() / "sync.ini",
                          "Endpoint=https://sync.example.com/device\r\nApiKey=" + std::string(64, 'a') + "\r\n");
    pole::sync::writeCredentials(pole::platform::ProtectedData(), pole::syncCredentialsPath(),
                                 pole::dataDirectory() / "sync.ini", {"CREWONE", "4821"});
    norv::test::FakeHttpsTransport::Reply refused;
    // The one reply fails at the send stage, so the sync ends with its "Sync did not finish"
    // message once the server is released.
    refused.failAt = pole::platform::HttpsStage::Send;
    fakes.transport->replies = {refused};
    HeldServer server(*fakes.transport);
    // FILE's sync, opened from HOME.
    ASSERT_TRUE(norv::test::goHome() && norv::test::pressShown("File") && norv::test::pressShown("Sync data"));
    // Closing is tried only after the request is known to be held, so the sync is certainly still
    // running at that moment.
    ASSERT_TRUE(norv::test::waitUntil([&] { return server.asked(); })) << "the sync reaches the server";
    EXPECT_FALSE(mainWindow()->close());
    EXPECT_TRUE(mainWindow()->isVisible());

    server.release();
    ASSERT_TRUE(norv::test::waitUntil([] {
        pole::ui::ContentDialog* shown = norv::test::openDialog();
        return shown && norv::test::titleOf(shown) == "Sync did not finish";
    }));
    // The pointer turns null when the dialog is deleted, which serves as the sign that the sync
    // has finished with it and the window may close.
    const QPointer<pole::ui::ContentDialog> message(norv::test::openDialog());
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss"));
    ASSERT_TRUE(norv::test::waitUntil([&] { return message.isNull(); })) << "the sync is over";
    EXPECT_TRUE(mainWindow()->close());
    EXPECT_FALSE(mainWindow()->isVisible());
}

// The program launched on the shipped settings file, of the handheld
// layout, its window left where the launch placed it.
class StartupWindow : public norv::test::ScreenTest {
protected:
    // Declared before app, whose initialiser asks it for the services, and therefore destroyed
    // after it.
    norv::test::AppFakes fakes;
    pole::App app{fakes.services()};
};

TEST_F(StartupWindow, WindowModeSwitchMaximisesAndRestores) {
    app.onLaunched();
    ASSERT_EQ(norv::test::settingsInForce().mode, "Handheld");
    // The logged line states the screen the window was placed on.
    const QScreen* screen = mainWindow()->screen();
    const QRect work = screen->availableGeometry();
    // QRect::right() is left + width - 1, so the edges are computed instead: an area from 0 and
    // 1920 wide gives a right edge of 1920, not 1919.
    const pole::Rect area{work.left(), work.top(), work.left() + work.width(), work.top() + work.height()};
    // Shown at its handheld start-up place, not maximised, and within the
    // work area frame and all: no part of it is cut off.
    EXPECT_TRUE(mainWindow()->isVisible());
    EXPECT_FALSE(mainWindow()->isMaximized());
    EXPECT_TRUE(work.contains(mainWindow()->frameGeometry()))
        << "frame " << mainWindow()->frameGeometry().height() << " high in a work area " << work.height() << " high";
    const QRect frame = mainWindow()->frameGeometry();
    // What the frame adds around the client area, so the expected start-up place can be worked out
    // with it and compared with the whole frame.
    const pole::WindowFrame margins{frame.width() - mainWindow()->width(),
                                    frame.height() - mainWindow()->height()};
    const pole::Rect startup = pole::startupWindowRect(area, 96, margins);
    const QRect placed(startup.left, startup.top, startup.width(), startup.height());
    const double ratio = screen->devicePixelRatio();
    // The log is expected in device pixels while Qt reports scaled ones: at a ratio of 1.25, 96 is
    // logged as 120.
    const auto px = [ratio](int value) { return std::to_string(std::lround(value * ratio)); };
    EXPECT_NE(logText().find("Startup window: dpi=" + px(96) + " pmv2=true client="), std::string::npos) << logText();
    EXPECT_NE(logText().find(" work=(" + px(work.left()) + "," + px(work.top()) + "," + px(work.left() + work.width()) +
                             "," + px(work.top() + work.height()) + ")"),
              std::string::npos)
        << logText();
    EXPECT_NE(logText().find("Window activated"), std::string::npos);
    // The home screen puts the window in the mode of the layout in force.
    useLayout(pole::Mode::Tablet);
    EXPECT_TRUE(mainWindow()->isMaximized());
    EXPECT_TRUE(norv::test::waitUntil([&] { return mainWindow()->frameGeometry() == work; }))
        << "maximised over the work area";
    useLayout(pole::Mode::Handheld);
    EXPECT_FALSE(mainWindow()->isMaximized());
    EXPECT_TRUE(norv::test::waitUntil([&] { return mainWindow()->frameGeometry() == placed; }))
        << "back at its start-up place and size";
}

TEST_F(AppTest, TabletLayoutSnapsToItsProportionAfterAResize) {
    useLayout(pole::Mode::Tablet);
    mainWindow()->resize(1000, 300);
    // As wide as the work area allows, and 1008 : 592 below the caption band.
    const int frameWidth = mainWindow()->frameGeometry().width() - mainWindow()->width();
    const int width = mainWindow()->screen()->availableGeometry().width() - frameWidth;
    // The 34 high band is added after scaling and takes no part in the proportion: a width of 800
    // gives 800 * 592 / 1008 = 469.8, rounded to 470, so 504 high.
    const QSize expected(width, 34 + static_cast<int>(std::lround(width * 592.0 / 1008.0)));
    EXPECT_TRUE(norv::test::waitUntil([&] { return mainWindow()->size() == expected; }))
        << mainWindow()->size().width() << "x" << mainWindow()->size().height();

}

TEST(WindowSettle, HandheldLayoutResizesFreely) {
    // Once the resize has settled, the window asks which layout shows.
    int asked = 0;
    // The false answer stands for the handheld layout. The count shows that the settling step has
    // run; comparing the size before that would prove nothing.
    pole::MainWindow window([] { return true; }, [&asked] {
        ++asked;
        return false;
    });
    window.resize(500, 300);
    window.show();
    ASSERT_TRUE(norv::test::waitUntil([&] { return asked > 0; })) << "the resize settles";
    EXPECT_EQ(window.size(), QSize(500, 300)) << "the handheld layout resizes freely";
}

TEST_F(AppTest, TabletLayoutFollowsTheDraggedEdge) {
    QWidget& window = *mainWindow();
    useLayout(pole::Mode::Tablet);
    window.resize(500, 200);
    // 500 * 592 / 1008 = 293.7, rounded to 294, plus the band of 34 makes 328.
    ASSERT_TRUE(norv::test::waitUntil([&] { return window.size() == QSize(500, 328); }));
    // 1008 : 592 below the caption band of 34.
    auto proportional = [&] { return inTabletProportion(window); };
    struct Case {
        const char* edge;
        QMargins drag;  // how far the left, top, right and bottom sides move out
    };
    const Case cases[] = {
        {"left", {60, 0, 0, 0}},         {"bottom", {0, 0, 0, -40}},     {"top-left", {30, 20, 0, 0}},
        {"top", {0, -30, 0, 0}},         {"bottom-left", {-40, 0, 0, 30}}, {"top-right", {0, 25, 50, 0}},
        {"right", {0, 0, -70, 0}},       {"bottom-right", {0, 0, 30, 45}},
    };
    for (const Case& c : cases) {
        window.move(100, 80);  // a move alone drags no edge
        QCoreApplication::processEvents();
        const QRect from = window.frameGeometry();
        // Positive margins move a side outwards and negative ones inwards. In the first case the
        // left side moves out by 60, so the width goes from 500 to 560 and the height must settle
        // at 329 + 34 = 363. Each case starts from the size the one before left.
        const QRect proposed = window.geometry().marginsAdded(c.drag);
        window.setGeometry(proposed);
        // Waits for a geometry other than the proposed one, so the plain resize is not taken for
        // the corrected result.
        ASSERT_TRUE(norv::test::waitUntil([&] { return window.geometry() != proposed && proportional(); })) << c.edge;
        const QRect outer = window.frameGeometry();
        // The side opposite the dragged one stays put. A corner drag such as "top-left" holds both
        // the right and the bottom, so the correction shows at the dragged corner.
        if (c.drag.left() != 0) EXPECT_EQ(outer.right(), from.right()) << c.edge << " keeps the right side";
        else EXPECT_EQ(outer.left(), from.left()) << c.edge << " keeps the left side";
        if (c.drag.top() != 0) EXPECT_EQ(outer.bottom(), from.bottom()) << c.edge << " keeps the bottom";
        else EXPECT_EQ(outer.top(), from.top()) << c.edge << " keeps the top";
        // Only a purely vertical drag lets the height lead, with one pixel allowed for rounding.
        // At a corner the width leads, and the height dragged there is replaced.
        if (c.drag.left() == 0 && c.drag.right() == 0) {
            EXPECT_NEAR(window.height(), proposed.height(), 1) << c.edge << ": the width follows the height";
        } else {
            EXPECT_EQ(window.width(), proposed.width()) << c.edge << ": the height follows the width";
        }
    }
}

}  // namespace
