#include "App/ui/HomeScreen.h"
#include "App/ui/IntegrityIndicator.h"
#include "App/ui/RecordCards.h"
#include "Configuration/Folders.h"
#include "HandheldChecks.h"
#include "HomeFixture.h"

#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <set>
#include <vector>

namespace {

using norv::test::HomeTest;

// Whether the widget draws some pixel in exactly that colour.
bool drawsIn(QWidget& widget, const QColor& colour) {
    const QImage image = widget.grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour) return true;
        }
    }
    return false;
}

// The integrity flyout the window shows, if any.
QLabel* shownFlyout(QWidget* window) {
    for (auto* flyout : window->findChildren<QLabel*>("integrityFlyout", Qt::FindDirectChildrenOnly)) {
        if (flyout->isVisible()) return flyout;
    }
    return nullptr;
}

// The one timer of the window that `action` starts; null for none or more.
QTimer* timerStartedBy(QWidget* window, const std::function<void()>& action) {
    const auto running = [window] {
        std::set<QTimer*> timers;
        for (auto* timer : window->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
            if (timer->isActive()) timers.insert(timer);
        }
        return timers;
    };
    const std::set<QTimer*> before = running();
    action();
    std::vector<QTimer*> started;
    for (QTimer* timer : running()) {
        if (!before.contains(timer)) started.push_back(timer);
    }
    return started.size() == 1 ? started.front() : nullptr;
}

// Whether the home button shows the picture of that file of the home icons:
// a button of the same size and state made with the file draws the same
// pixels (the edge, where the focus frame goes, aside).
bool showsIcon(QWidget* button, const char* file) {
    if (!button) return false;
    const std::filesystem::path icon =
        pole::assetsDirectory() / "icons" / "handheld" / "homescreen" / "optimized" / file;
    if (!std::filesystem::is_regular_file(icon)) return false;
    pole::ui::HomeImageButton drawn(icon, false, button->parentWidget());
    drawn.setEnabled(button->isEnabled());
    drawn.resize(button->size());
    const QRect inside = QRect(QPoint(), button->size()).adjusted(1, 1, -1, -1);
    return drawn.grab(inside).toImage() == button->grab(inside).toImage();
}

QString cardTitle(const QWidget* content) {
    auto* label = content->findChild<QLabel*>("mapLine");
    return label ? label->text() : QString();
}

TEST_F(HomeTest, EmptyDatabaseShowsNoRecordAndNoWayToEdit) {
    app.context().current().header.customer = "Marsh County Power";
    showHome();
    EXPECT_EQ(app.context().screens().current(), pole::ScreenId::Home);
    EXPECT_EQ(app.context().window()->windowTitle(), "DWKS NORV - HOME");
    EXPECT_EQ(labelText("recordCount"), "Records:  0");
    bool noRecords = false;
    for (auto* label : app.context().screens().content()->findChildren<QLabel*>())
        noRecords |= label->text() == "No inspection records.";
    EXPECT_TRUE(noRecords);
    EXPECT_FALSE(shown(named("Edit record")));
    EXPECT_FALSE(named("Previous record")->isEnabled());
    EXPECT_FALSE(named("Next record")->isEnabled());
    EXPECT_FALSE(shown(named("New inspection"))) << "a never-saved record starts from HEADER";
    EXPECT_EQ(named("Delete record"), nullptr);
    EXPECT_TRUE(shown(named("Exit")));
    EXPECT_TRUE(shown(named("Header information")));
}

TEST_F(HomeTest, PreviousAndNextStepThroughTheSavedRecordsByAge) {
    saved("M-1", true);
    saved("M-2", true);
    app.context().setCurrent(saved("M-3", true));
    showHome();
    EXPECT_EQ(labelText("recordCount"), "Records:  3");
    EXPECT_EQ(cardTitle(app.context().screens().content()), "Map #: M-3");
    EXPECT_FALSE(named("Next record")->isEnabled());
    EXPECT_TRUE(showsIcon(named("Next record"), "next inactive.png"));

    const std::pair<const char*, const char*> steps[] = {
        {"Previous record", "Map #: M-2"}, {"Previous record", "Map #: M-1"}, {"Next record", "Map #: M-2"}};
    for (const auto& [button, title] : steps) {
        QTest::mouseClick(named(button), Qt::LeftButton);
        settle();
        EXPECT_EQ(cardTitle(app.context().screens().content()), title) << button;
    }
    QTest::mouseClick(named("Previous record"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(named("Previous record")->isEnabled());
    EXPECT_TRUE(showsIcon(named("Previous record"), "previous inactive.png"));
    EXPECT_EQ(app.context().current().header.map_number, "M-3") << "navigation never changes the current record";
}

TEST_F(HomeTest, OneRecordHasNeitherPreviousNorNext) {
    app.context().setCurrent(saved("M-1", false));
    showHome();
    EXPECT_FALSE(named("Previous record")->isEnabled());
    EXPECT_FALSE(named("Next record")->isEnabled());
    EXPECT_TRUE(named("Edit record")->isEnabled());
    EXPECT_EQ(labelText("recordCount"), "Records:  0") << "a draft is not counted";
    EXPECT_EQ(labelText("plssLine"), "T R Sect  Side ");
}

TEST_F(HomeTest, HandheldLayoutFitsAndCanBeTouched) {
    saved("M-1", true);
    app.context().setCurrent(saved("M-2", true));
    showHome();
    norv::test::screenshot(QStringLiteral("home-card"));
    norv::test::expectHandheldLayout(app, "home");
    for (const char* name : {"Handheld mode - switch mode", "Delete record"}) {
        EXPECT_GE(named(name)->height(), 48) << name;
    }
    // The screens reached from home, each with its BACK.
    navigator().showSettings(false);
    settle();
    norv::test::expectHandheldLayout(app, "settings");
    navigator().showFiles();
    settle();
    norv::test::expectHandheldLayout(app, "file");
}

// The home screen over an integrity result of the test's own, which
// outlives the screen.
class IntegrityMarkTest : public HomeTest {
protected:
    ~IntegrityMarkTest() override { app.context().screens().leave(); }
    void showHomeWith(const std::string& text) {
        integrity.text = text;
        app.context().screens().enter<pole::HomeScreen>(pole::homeContext(app.context()), integrity, std::nullopt);
        settle();
    }

    pole::IntegrityIndicator integrity;
};

TEST_F(IntegrityMarkTest, IntegrityMarkIsGreenOnlyForOk) {
    const std::pair<const char*, QColor> cases[] = {
        {"ok", QColor(0x14, 0x96, 0x37)}, {"Unavailable", QColor(0xC8, 0x1E, 0x1E)}, {"", QColor(0xC8, 0x1E, 0x1E)}};
    for (const auto& [text, colour] : cases) {
        showHomeWith(text);
        auto* mark = named(QStringLiteral("Database integrity: ") + text);
        ASSERT_NE(mark, nullptr) << text;
        const QImage image = mark->grab().toImage();
        // The centre of the mark, right of the padding.
        EXPECT_EQ(image.pixelColor(20 * image.devicePixelRatio(), 16 * image.devicePixelRatio()), colour) << text;
    }
}

TEST_F(IntegrityMarkTest, IntegrityFlyoutOpensOnClickAndClosesByItself) {
    showHomeWith("*** in database main *** Page 3 is never used");
    QWidget* window = app.context().window();
    QTimer* timer = timerStartedBy(window, [this] {
        QTest::mouseClick(
            named(QStringLiteral("Database integrity: ") + "*** in database main *** Page 3 is never used"),
            Qt::LeftButton);
    });
    QLabel* flyout = shownFlyout(window);
    ASSERT_NE(flyout, nullptr) << "a click shows the flyout";
    EXPECT_EQ(flyout->text(), "*** in database main *** Page 3 is never used");
    EXPECT_EQ(flyout->textFormat(), Qt::PlainText);
    ASSERT_NE(timer, nullptr) << "a click starts the flyout's timer";
    EXPECT_EQ(timer->interval(), 7000);
    timer->start(10);
    EXPECT_TRUE(norv::test::waitUntil([flyout] { return !flyout->isVisible(); }));
}

TEST_F(IntegrityMarkTest, LeavingHomeStopsTheIntegrityTimerAndReleasesTheScreen) {
    showHomeWith("ok");
    QWidget* window = app.context().window();
    const QPointer<QTimer> timer =
        timerStartedBy(window, [this] { QTest::mouseClick(named("Database integrity: ok"), Qt::LeftButton); });
    const QPointer<QLabel> flyout = shownFlyout(window);
    ASSERT_TRUE(flyout && flyout->isVisible());
    ASSERT_TRUE(timer && timer->isActive());
    auto* home = app.context().screens().shown<pole::HomeScreen>();
    ASSERT_NE(home, nullptr);
    const QPointer<QWidget> fill = home->fill();

    int alive = 0;
    app.context().screens().enter<norv::test::PlainScreen<pole::ScreenId::Pole>>(alive);
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(flyout->isVisible());
    EXPECT_EQ(shownFlyout(window), nullptr);
    EXPECT_EQ(app.context().screens().shown<pole::HomeScreen>(), nullptr);
    settle();
    EXPECT_TRUE(flyout.isNull());
    EXPECT_TRUE(timer.isNull());
    EXPECT_TRUE(fill.isNull());
}

TEST_F(HomeTest, HomeFillsTheViewportAsTheWindowResizes) {
    showHome();
    QWidget* fill = app.context().screens().shown<pole::HomeScreen>()->fill();
    QWidget* viewport = app.context().screens().scroller()->viewport();
    const auto fills = [&] { return fill->minimumHeight() == viewport->height(); };
    EXPECT_TRUE(norv::test::waitUntil(fills));
    const int before = viewport->height();
    app.context().window()->resize(390, 1100);
    ASSERT_TRUE(norv::test::waitUntil([&] { return viewport->height() > before; }));
    EXPECT_TRUE(norv::test::waitUntil(fills)) << fill->minimumHeight() << " for " << viewport->height();
}

TEST_F(HomeTest, StartButtonFollowsTheCurrentRecord) {
    const pole::Inspection done = saved("M-1", true);
    pole::Inspection draft = saved("M-2", false);
    struct Case {
        pole::Inspection current;
        const char* caption;
        bool shown;
    };
    pole::Inspection incomplete = draft;
    incomplete.header.job_number.clear();
    const Case cases[] = {{draft, "Continue inspection", true},
                          {done, "New inspection", true},
                          {incomplete, "Continue inspection", false},
                          {pole::Inspection{}, "New inspection", false}};
    for (const Case& c : cases) {
        app.context().setCurrent(c.current);
        showHome();
        auto* start = named(c.caption);
        ASSERT_NE(start, nullptr) << c.caption;
        EXPECT_EQ(shown(start), c.shown) << c.caption;
        EXPECT_TRUE(showsIcon(named("Header information"),
                              c.shown || c.current.id == 0 ? c.current.id == 0 ? "header required_001.png"
                                                                               : "header_001.png"
                                                           : "header required_001.png"))
            << c.caption;
    }
}

TEST_F(HomeTest, NewInspectionFromACompletedRecordCreatesAndSavesADraft) {
    app.context().setCurrent(saved("M-1", true));
    showHome();
    QTest::mouseClick(named("New inspection"), Qt::LeftButton);
    EXPECT_EQ(query("SELECT count(*), sum(status='Draft') FROM inspections"), "2|1\n");
    EXPECT_EQ(app.context().current().status, pole::InspectionStatus::Draft);
    EXPECT_EQ(app.context().current().header.map_number, "M-1") << "the header comes from the record it continues";
}

TEST_F(HomeTest, EditWaitsForABusyOperationAndReportsAMissingRecord) {
    saved("M-1", true);
    app.context().setCurrent(pole::Inspection{});
    showHome();
    app.context().setBusy(true);
    ASSERT_TRUE(shown(named("Edit record")));
    ASSERT_TRUE(named("Edit record")->isEnabled());
    QTest::mouseClick(named("Edit record"), Qt::LeftButton);
    auto* dialog = norv::test::waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Please wait");
    EXPECT_EQ(app.context().current().id, 0);
    dialog->reject();
    ASSERT_TRUE(norv::test::waitUntil([this] { return !app.context().dialogOpen(); }));

    app.context().setBusy(false);
    query("DELETE FROM inspections");
    QTest::mouseClick(named("Edit record"), Qt::LeftButton);
    dialog = norv::test::waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Cannot open record");
    EXPECT_EQ(app.context().current().id, 0);
}

TEST_F(HomeTest, SettingsAsksForAnInspectorName) {
    norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) { s.inspector = "  "; });
    showHome();
    EXPECT_TRUE(showsIcon(named("Settings"), "settings focus.png"));
    norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) { s.inspector = "Pat Lee"; });
    showHome();
    EXPECT_TRUE(showsIcon(named("Settings"), "settings.png"));
}

TEST_F(HomeTest, CardDetailShowsDataAndMethodsInFullAndFlagsRejects) {
    pole::Inspection record = saved("M-1", false);
    record.fields["disposition"] = "REJECT";
    record.inspection_methods = {"Sound & Bore", "Excavate"};
    app.context().database()->saveInspection(record);
    app.context().setCurrent(record);
    showHome();
    auto* detail = app.context().screens().content()->findChild<pole::ui::DetailText*>("detailText");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->fullText().toStdString(),
              "P-M-1 Elm St | 1975 | SPCCA | 4\\40 |  | 40- | Excavate, Sound & Bore")
        << "no notes, nothing after the methods";
    EXPECT_TRUE(drawsIn(*detail, QColor(0xBE, 0, 0))) << "the methods of a rejected pole are red";

    const int width = 240;
    const int withoutNotes = detail->heightForWidth(width);
    record.notes = std::string(240, 'n') + "\nend";
    app.context().database()->saveInspection(record);
    showHome();
    detail = app.context().screens().content()->findChild<pole::ui::DetailText*>("detailText");
    EXPECT_EQ(detail->heightForWidth(width), withoutNotes) << "notes never add a line";
    const QStringList lines = detail->shownLines(width);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
}

}  // namespace

namespace {

TEST_F(HomeTest, DeletingARecordAsksFirstThenShowsTheNextOne) {
    saved("M-1", true);
    const pole::Inspection middle = saved("M-2", true);
    app.context().setCurrent(saved("M-3", true));
    auto deleteShown = [this](const char* button) {
        QTest::mouseClick(named("Delete record"), Qt::LeftButton);
        auto* dialog = norv::test::waitForDialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_EQ(norv::test::titleOf(dialog), "Delete record?");
            if (std::string(button) == "Space") {
                dialog->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
                QWidget* focus = dialog->focusWidget();
                EXPECT_TRUE(focus && focus->accessibleName() == "Dismiss without continuing");
                QTest::keyClick(focus ? focus : dialog, Qt::Key_Space);
                if (dialog->isVisible()) dialog->reject();
            } else {
                EXPECT_TRUE(norv::test::pressDialogButton(button));
            }
        }
        EXPECT_TRUE(norv::test::waitUntil([this] { return !app.context().dialogOpen(); }));
        settle();
    };

    showHome(middle.id);
    deleteShown("Dismiss without continuing");
    EXPECT_EQ(query("SELECT count(*) FROM inspections"), "3\n");
    deleteShown("Space");
    EXPECT_EQ(query("SELECT count(*) FROM inspections"), "3\n") << "a stray Space deletes nothing";

    deleteShown("Confirm delete");
    EXPECT_EQ(query("SELECT group_concat(map_number) FROM inspections"), "M-1,M-3\n");
    EXPECT_EQ(cardTitle(app.context().screens().content()), "Map #: M-3") << "the next record is shown";

    // Deleting the current record makes the one shown next current.
    deleteShown("Confirm delete");
    EXPECT_EQ(query("SELECT group_concat(map_number) FROM inspections"), "M-1\n");
    EXPECT_EQ(app.context().current().header.map_number, "M-1");
    EXPECT_EQ(cardTitle(app.context().screens().content()), "Map #: M-1");
}

}  // namespace
