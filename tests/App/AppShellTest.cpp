#include "AppFixture.h"
#include "App/ui/Ribbon.h"
#include "Configuration/Folders.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QScreen>

#include <cmath>
#include <memory>

namespace {

using norv::test::AppTest;
using norv::test::PlainScreen;
using pole::ScreenId;

TEST_F(AppTest, ScreenFrameSetsTitleAndStatusLine) {
    ASSERT_NE(app.context().screens().ribbon(), nullptr) << "the window content makes the ribbon";
    struct Case {
        const char* label;
        const char* title;
        bool status;
    };
    for (const Case& c : {Case{"Header Info", "DWKS NORV - HEADER", true}, Case{"HOME", "DWKS NORV - HOME", false},
                          Case{"ENTER POLE RECORD", "DWKS NORV - POLE INFO", true},
                          Case{"SETTINGS", "DWKS NORV - SETTINGS", false}, Case{"Ardvane", "DWKS NORV - Ardvane", true}}) {
        app.context().screens().screenFrame(c.label);
        EXPECT_EQ(app.context().window()->windowTitle(), c.title);
        EXPECT_EQ(statusShown(), c.status) << c.label;
    }
}

TEST_F(AppTest, StatusLineIsReadOutWithItsText) {
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(norv::test::statusLine(app.context()));
    ASSERT_NE(line, nullptr);
    for (const QString& text : {QString("Unable to open local records: disk I/O error"), QString("Settings saved.")}) {
        norv::test::statusLine(app.context())->setText(text);
        EXPECT_EQ(line->text(QAccessible::Name), text);
    }
}

TEST_F(AppTest, MainWindowCarriesTheProgramIcon) {
    const QImage shipped(pole::ui::toQString((pole::assetsDirectory() / "icons" / "NORV.png").string()));
    ASSERT_FALSE(shipped.isNull());
    const QIcon icon = app.context().window()->windowIcon();
    ASSERT_FALSE(icon.isNull());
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
    pdf->setEnabled(false);
    QAction* untagged = file->addAction("About");
    untagged->setEnabled(false);
    QAction* numbered = file->addAction("Numbered");
    numbered->setData(7);  // not a text: treated as no tag
    numbered->setEnabled(false);
    QMenu* sub = file->addMenu("More");
    sub->menuAction()->setData(QString("records"));
    sub->menuAction()->setEnabled(false);

    pole::ui::updateRibbon(&ribbon, ScreenId::Tablet, false, false);
    EXPECT_TRUE(sync->isVisible());
    EXPECT_FALSE(sync->isEnabled()) << "no stored login";
    EXPECT_FALSE(records->isEnabled());
    EXPECT_TRUE(timesheet->isEnabled());
    EXPECT_TRUE(pdf->isEnabled());
    EXPECT_FALSE(untagged->isEnabled());
    EXPECT_FALSE(numbered->isEnabled());
    EXPECT_FALSE(sub->menuAction()->isEnabled()) << "submenus are left alone";

    pole::ui::updateRibbon(&ribbon, ScreenId::Timesheet, true, true);
    EXPECT_FALSE(sync->isVisible());
    EXPECT_TRUE(records->isEnabled());
    EXPECT_FALSE(timesheet->isEnabled());
}

// A screen's status message stays with that screen: another screen starts
// with an empty line, the same screen built again keeps it.
TEST_F(AppTest, TheStatusLineIsClearedForAnotherScreen) {
    int alive = 0;
    auto text = [this] { return norv::test::statusLine(app.context())->text(); };
    app.context().screens().enter<PlainScreen<ScreenId::Settings>>(alive);
    app.context().status().show(QStringLiteral("Settings saved to settings.xml."));
    app.context().screens().enter<PlainScreen<ScreenId::Settings>>(alive);
    EXPECT_EQ(text(), "Settings saved to settings.xml.") << "rebuilt in place";
    app.context().screens().enter<PlainScreen<ScreenId::Header>>(alive);
    EXPECT_EQ(text(), "");
    app.context().status().show(QStringLiteral("Saved locally."));
    app.context().screens().enter<PlainScreen<ScreenId::Images>>(alive);
    EXPECT_EQ(text(), "");
}

TEST_F(AppTest, EnteringAScreenReleasesThePreviousOneAndStartsEmptyAtTheTop) {
    std::filesystem::create_directories(pole::dataDirectory());
    app.context().useDatabase(std::make_unique<pole::Database>(pole::dataDirectory() / "inspections.sqlite3",
                                                                 "Pat Lee", "Eastern Standard Time", true));
    // The brush toggle of NOTES as the crew finds it.
    const auto notesBrush = [this]() -> QAbstractButton* {
        app.context().navigator().showDocumentation();
        for (auto* toggle : app.context().screens().content()->findChildren<QAbstractButton*>())
            if (toggle->accessibleName() == "Larger Brush") return toggle;
        return nullptr;
    };
    QAbstractButton* larger = notesBrush();
    ASSERT_NE(larger, nullptr);
    QTest::mouseClick(larger, Qt::LeftButton);

    int alive = 0;
    app.context().screens().enter<PlainScreen<ScreenId::Pole>>(alive);
    for (int i = 0; i < 80; ++i) app.context().screens().addText(QString("line %1").arg(i));
    QScrollBar* bar = app.context().screens().scroller()->verticalScrollBar();
    ASSERT_TRUE(norv::test::waitUntil([bar] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);
    app.context().screens().content()->layout()->setSpacing(3);

    using Notes = PlainScreen<ScreenId::Documentation>;
    Notes& notes = app.context().screens().enter<Notes>(alive);
    EXPECT_EQ(alive, 1) << "the previous screen is released";
    EXPECT_EQ(app.context().screens().current(), ScreenId::Documentation);
    EXPECT_EQ(app.context().screens().shown<Notes>(), &notes);
    EXPECT_EQ(app.context().screens().shown<PlainScreen<ScreenId::Pole>>(), nullptr);
    EXPECT_EQ(app.context().screens().content()->layout()->count(), 0);
    EXPECT_EQ(app.context().screens().content()->layout()->spacing(), 12);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(notesBrush()->isChecked()) << "the notes screen keeps the larger brush";

    app.context().screens().enter<PlainScreen<ScreenId::Pole>>(alive);
    EXPECT_TRUE(notesBrush()->isChecked()) << "the brush choice holds for the life of the program";
    app.context().screens().leave();
    EXPECT_EQ(alive, 0);
}

TEST_F(AppTest, ChromeFollowsLayoutAndScreen) {
    auto* ribbon = new QMenuBar(app.context().window());
    app.context().screens().setRibbon(ribbon);
    int alive = 0;
    norv::test::useLayout(app.context(), pole::Mode::Handheld);
    app.context().screens().enter<PlainScreen<ScreenId::Home>>(alive);
    EXPECT_EQ(app.context().screens().pageHost()->layout()->contentsMargins(), QMargins(10, 15, 24, 24));
    EXPECT_EQ(app.context().screens().scroller()->widget()->layout()->spacing(), 16);
    EXPECT_TRUE(ribbon->isHidden());

    norv::test::useLayout(app.context(), pole::Mode::Tablet);
    app.context().screens().enter<PlainScreen<ScreenId::Tablet>>(alive);
    EXPECT_EQ(app.context().screens().pageHost()->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(app.context().screens().scroller()->widget()->layout()->spacing(), 0);
    EXPECT_EQ(app.context().screens().scroller()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(ribbon->isHidden());
}

TEST_F(AppTest, CloseIsRefusedWhileSyncRuns) {
    app.context().setSyncRunning(true);
    EXPECT_FALSE(app.context().window()->close());
    EXPECT_TRUE(app.context().window()->isVisible());
    app.context().setSyncRunning(false);
    EXPECT_TRUE(app.context().window()->close());
    EXPECT_FALSE(app.context().window()->isVisible());
}

TEST_F(AppTest, WindowModeSwitchMaximisesAndRestores) {
    norv::test::useLayout(app.context(), pole::Mode::Handheld);
    app.placeStartupWindow(nullptr);
    // The logged line states the screen the window was placed on.
    const QScreen* screen = app.context().window()->screen();
    const QRect work = screen->availableGeometry();
    // At its handheld start-up place and size, not maximised.
    const QRect frame = app.context().window()->frameGeometry();
    const pole::WindowFrame margins{frame.width() - app.context().window()->width(),
                                    frame.height() - app.context().window()->height()};
    const pole::Rect startup =
        pole::startupWindowRect({work.left(), work.top(), work.left() + work.width(), work.top() + work.height()}, 96,
                                margins);
    EXPECT_FALSE(app.context().window()->isMaximized());
    EXPECT_EQ(frame, QRect(startup.left, startup.top, startup.width(), startup.height()));
    const double ratio = screen->devicePixelRatio();
    const auto px = [ratio](int value) { return std::to_string(std::lround(value * ratio)); };
    EXPECT_NE(logText().find("Startup window: dpi=" + px(96) + " pmv2=true client="), std::string::npos) << logText();
    EXPECT_NE(logText().find(" work=(" + px(work.left()) + "," + px(work.top()) + "," + px(work.left() + work.width()) +
                             "," + px(work.top() + work.height()) + ")"),
              std::string::npos)
        << logText();
    EXPECT_NE(logText().find("Window activated"), std::string::npos);
    norv::test::useLayout(app.context(), pole::Mode::Tablet);
    app.applyWindowMode();
    EXPECT_TRUE(app.context().window()->isMaximized());
    EXPECT_TRUE(norv::test::waitUntil([&] { return app.context().window()->frameGeometry() == work; }))
        << "maximised over the work area";
    norv::test::useLayout(app.context(), pole::Mode::Handheld);
    app.applyWindowMode();
    EXPECT_FALSE(app.context().window()->isMaximized());
}

TEST_F(AppTest, TabletLayoutSnapsToItsProportionAfterAResize) {
    norv::test::useLayout(app.context(), pole::Mode::Tablet);
    app.context().window()->resize(1000, 300);
    // As wide as the work area allows, and 1008 : 592 below the caption band.
    const int frameWidth = app.context().window()->frameGeometry().width() - app.context().window()->width();
    const int width = app.context().window()->screen()->availableGeometry().width() - frameWidth;
    const QSize expected(width, 34 + static_cast<int>(std::lround(width * 592.0 / 1008.0)));
    EXPECT_TRUE(norv::test::waitUntil([&] { return app.context().window()->size() == expected; }))
        << app.context().window()->size().width() << "x" << app.context().window()->size().height();

}

TEST(WindowSettle, HandheldLayoutResizesFreely) {
    // Once the resize has settled, the window asks which layout shows.
    int asked = 0;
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
    QWidget& window = *app.context().window();
    norv::test::useLayout(app.context(), pole::Mode::Tablet);
    window.resize(500, 200);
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
        const QRect proposed = window.geometry().marginsAdded(c.drag);
        window.setGeometry(proposed);
        ASSERT_TRUE(norv::test::waitUntil([&] { return window.geometry() != proposed && proportional(); })) << c.edge;
        const QRect outer = window.frameGeometry();
        if (c.drag.left() != 0) EXPECT_EQ(outer.right(), from.right()) << c.edge << " keeps the right side";
        else EXPECT_EQ(outer.left(), from.left()) << c.edge << " keeps the left side";
        if (c.drag.top() != 0) EXPECT_EQ(outer.bottom(), from.bottom()) << c.edge << " keeps the bottom";
        else EXPECT_EQ(outer.top(), from.top()) << c.edge << " keeps the top";
        if (c.drag.left() == 0 && c.drag.right() == 0) {
            EXPECT_NEAR(window.height(), proposed.height(), 1) << c.edge << ": the width follows the height";
        } else {
            EXPECT_EQ(window.width(), proposed.width()) << c.edge << ": the height follows the width";
        }
    }
}

}  // namespace
