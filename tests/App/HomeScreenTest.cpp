/*
 * Drives the home screen with mouse clicks and checks what it paints, what the records file holds
 * and which record is current. The HomeTest cases run the whole program: they store records, make
 * one current, call showHome() and look widgets up by name, with settle() where the effects of a
 * click are still to arrive. The integrity mark cases build a screen by hand over an indicator
 * they feed themselves. The stored rows, the current record and the record on the card are three
 * separate things, and several tests make them differ.
 */
#include "App/ui/HomeScreen.h"
#include "App/ui/FileScreen.h"
#include "App/ui/IntegrityIndicator.h"
#include "App/ui/PoleScreen.h"
#include "App/ui/RecordCards.h"
#include "App/ui/SettingsPage.h"
#include "Configuration/Folders.h"
#include "CurrentRecord.h"
#include "HandheldChecks.h"
#include "HomeFixture.h"
#include "Occupying.h"
#include "PaintedText.h"

#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

using norv::test::contentPanel;
using norv::test::showing;

// The home screen with the records and the current record reached as the
// crew reaches them.
class HomeTest : public norv::test::HomeTest {
protected:
    // The answer is the tool's text, with '|' between columns and a line end after a row, so a
    // count of three compares equal to "3\n" and not to "3".
    std::string query(const std::string& sql) const { return norv::test::records(sql); }
    // Makes the record current as EDIT on its card does.
    void makeCurrent(std::int64_t id) { ASSERT_TRUE(norv::test::openForEditing(id)); }
    // An unsaved current record, as start-up makes over no records.
    void startWithoutRecords() {
        // The rows have to be gone before restart(), because start-up makes the unsaved record
        // only over an empty table.
        query("DELETE FROM inspections");
        restart();
        settle();
    }
    norv::test::CurrentRecord current() { return norv::test::currentRecord(); }
};

// Whether the widget draws some pixel in exactly that colour.
bool drawsIn(QWidget& widget, const QColor& colour) {
    // The comparison is exact, so blended pixels at the edge of a letter do not count; one pixel
    // in the full colour is enough.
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
    // A flyout that exists but is hidden does not count. The window owns what is returned, so a
    // caller that outlives the screen has to hold it in a QPointer.
    for (auto* flyout : window->findChildren<QLabel*>("integrityFlyout", Qt::FindDirectChildrenOnly)) {
        if (flyout->isVisible()) return flyout;
    }
    return nullptr;
}

// The one timer of the window that `action` starts; null for none or more.
QTimer* timerStartedBy(QWidget* window, const std::function<void()>& action) {
    // Collects the window's direct child timers that are running now; timers that belong to
    // widgets deeper in the window are left out.
    const auto running = [window] {
        std::set<QTimer*> timers;
        for (auto* timer : window->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
            if (timer->isActive()) timers.insert(timer);
        }
        return timers;
    };
    // The timer is found by difference: with A running before and A and B after, B is returned;
    // with A, B and C after, the answer is null. A timer that was already running and is merely
    // restarted by the action is not reported.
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
    // A button that was not found gives false, so the caller's expectation fails instead of the
    // test crashing.
    if (!button) return false;
    const std::filesystem::path icon =
        pole::assetsDirectory() / "icons" / "handheld" / "homescreen" / "optimized" / file;
    // A misspelt file name fails here, before a button is made from a path that holds no picture.
    if (!std::filesystem::is_regular_file(icon)) return false;
    // The shared parent gives both buttons the same inherited font, palette and style. This one
    // lives on the stack and takes itself off the parent's list of children when the function
    // returns, so the parent does not delete it as well.
    pole::ui::HomeImageButton drawn(icon, false, button->parentWidget());
    drawn.setEnabled(button->isEnabled());
    drawn.resize(button->size());
    // One pixel comes off each side: a 48 by 48 button is compared over the 46 by 46 pixels from 1
    // to 46.
    const QRect inside = QRect(QPoint(), button->size()).adjusted(1, 1, -1, -1);
    return drawn.grab(inside).toImage() == button->grab(inside).toImage();
}

// Empty when the card has no such label, so a comparison with a title fails without a null pointer
// being followed.
QString cardTitle(const QWidget* content) {
    auto* label = content->findChild<QLabel*>("mapLine");
    return label ? label->text() : QString();
}

TEST_F(HomeTest, EmptyDatabaseShowsNoRecordAndNoWayToEdit) {
    // The new record takes the customer of the settings.
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.customer = "Marsh County Power"; });
    startWithoutRecords();
    showHome();
    EXPECT_TRUE(showing<pole::HomeScreen>());
    EXPECT_EQ(norv::test::mainWindow()->windowTitle(), "DWKS NORV - HOME");
    EXPECT_EQ(labelText("recordCount"), "Records:  0");
    bool noRecords = false;
    for (auto* label : contentPanel()->findChildren<QLabel*>())
        noRecords |= label->text() == "No inspection records.";
    EXPECT_TRUE(noRecords);
    EXPECT_FALSE(shown(named("Edit record")));
    EXPECT_FALSE(named("Previous record")->isEnabled());
    EXPECT_FALSE(named("Next record")->isEnabled());
    EXPECT_FALSE(shown(named("New inspection"))) << "a never-saved record starts from HEADER";
    // Asks for more than the shown() checks above: no widget of that name may exist, hidden or
    // not.
    EXPECT_EQ(named("Delete record"), nullptr);
    EXPECT_TRUE(shown(named("Exit")));
    EXPECT_TRUE(shown(named("Header information")));
}

// The records are saved in the order of their numbers, so M-1 is the oldest and M-3 the newest.
// Starting on M-3 leaves nothing to step forward to.
TEST_F(HomeTest, PreviousAndNextStepThroughTheSavedRecordsByAge) {
    saved("M-1", true);
    saved("M-2", true);
    const pole::Inspection newest = saved("M-3", true);
    makeCurrent(newest.id);
    showHome();
    EXPECT_EQ(labelText("recordCount"), "Records:  3");
    EXPECT_EQ(cardTitle(contentPanel()), "Map #: M-3");
    EXPECT_FALSE(named("Next record")->isEnabled());
    EXPECT_TRUE(showsIcon(named("Next record"), "next inactive.png"));

    // From M-3 the steps go back to M-2, back to M-1 and forward to M-2. The further step back
    // after the loop ends on M-1, the oldest, where Previous has to be disabled.
    const std::pair<const char*, const char*> steps[] = {
        {"Previous record", "Map #: M-2"}, {"Previous record", "Map #: M-1"}, {"Next record", "Map #: M-2"}};
    for (const auto& [button, title] : steps) {
        // The button is looked up again at each step, so no pointer is kept across a change of
        // card.
        QTest::mouseClick(named(button), Qt::LeftButton);
        settle();
        EXPECT_EQ(cardTitle(contentPanel()), title) << button;
    }
    QTest::mouseClick(named("Previous record"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(named("Previous record")->isEnabled());
    EXPECT_TRUE(showsIcon(named("Previous record"), "previous inactive.png"));
    // The card now shows M-1 while the current record has to be M-3 still, which tells the two
    // apart.
    const norv::test::CurrentRecord now = current();
    EXPECT_EQ(now.id, newest.id) << "navigation never changes the current record";
    EXPECT_EQ(now.mapNumber, "M-3");
}

TEST_F(HomeTest, OneRecordHasNeitherPreviousNorNext) {
    makeCurrent(saved("M-1", false).id);
    showHome();
    EXPECT_FALSE(named("Previous record")->isEnabled());
    EXPECT_FALSE(named("Next record")->isEnabled());
    EXPECT_TRUE(named("Edit record")->isEnabled());
    EXPECT_EQ(labelText("recordCount"), "Records:  0") << "a draft is not counted";
    // With no values the captions remain, and so do the spaces around the empty values: two after
    // Sect and one after Side.
    EXPECT_EQ(labelText("plssLine"), "T R Sect  Side ");
}

TEST_F(HomeTest, HandheldLayoutFitsAndCanBeTouched) {
    saved("M-1", true);
    makeCurrent(saved("M-2", true).id);
    showHome();
    norv::test::screenshot(QStringLiteral("home-card"));
    norv::test::expectHandheldLayout("home");
    for (const char* name : {"Handheld mode - switch mode", "Delete record"}) {
        EXPECT_GE(named(name)->height(), 48) << name;
    }
    // The screens reached from home, each with its BACK.
    QTest::mouseClick(named("Settings"), Qt::LeftButton);
    settle();
    // Asserted, not just expected, because the next click needs a button of this screen.
    ASSERT_TRUE(showing<pole::ui::SettingsPage>());
    norv::test::expectHandheldLayout("settings");
    QTest::mouseClick(named("Back to Home"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(showing<pole::HomeScreen>());
    QTest::mouseClick(named("File"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(showing<pole::FileScreen>());
    norv::test::expectHandheldLayout("file");
    QTest::mouseClick(named("Back to Home"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(showing<pole::HomeScreen>());
}

// The home screen built into a window of the test's own over an integrity
// result of the test's own, which outlives the screen.
class IntegrityMarkTest : public HomeTest {
protected:
    // Runs after all the members below are built. The window is shown before a home screen exists
    // in it, since a flyout in a hidden window would not count as visible.
    IntegrityMarkTest() {
        window.resize(390, 844);
        window.show();
    }
    // The mark once a check that gives `text` has ended.
    void showHomeWith(const std::string& text) {
        // The old screen goes first, so two of them are never alive over the same page and
        // indicator.
        screen.reset();
        // The lambda holds its own copy of the text and does not depend on how long the argument
        // lives.
        integrity.check([text] { return text; });
        // The screen gets the members of this fixture and callbacks that do nothing: opening a
        // record answers false. A test here can therefore exercise the mark but not navigation or
        // editing.
        screen = std::make_unique<pole::HomeScreen>(
            pole::HomeContext{&page, &scroller, &window, record, [](std::optional<std::int64_t>) {},
                              [](std::int64_t) -> QCoro::Task<bool> { co_return false; }, live, pole::Mode::Handheld,
                              [this] { return records.get(); }, [] { return false; },
                              [](const QString&, const QString&) {}, pole::HomeCalls{}},
            integrity, std::nullopt);
        // The result is awaited, not read at once. As the name includes the text, a mark still
        // showing some other result does not end the wait.
        EXPECT_TRUE(norv::test::waitUntil([&] { return mark(QStringLiteral("Database integrity: ") + text.c_str()); }));
        settle();
    }
    // Compares the whole name, so the empty result is found under the prefix alone and is not
    // confused with "ok".
    QAbstractButton* mark(const QString& name) const {
        for (auto* button : page.findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == name) return button;
        }
        return nullptr;
    }

    // The order of these members matters, as they are destroyed from the last to the first. The
    // screen goes before everything it was given, and the indicator goes last. The scroller and
    // the page go before the window that is their parent; declared ahead of it, they would be
    // deleted by the window although they are not on the heap.
    pole::IntegrityIndicator integrity;
    QWidget window;
    QScrollArea scroller{&window};
    QWidget page{&window};
    pole::Inspection record;
    pole::DeviceSettings live = norv::test::settingsInForce();
    std::unique_ptr<pole::Database> records = norv::test::openRecords();
    std::unique_ptr<pole::HomeScreen> screen;
};

TEST_F(IntegrityMarkTest, IntegrityMarkIsGreenOnlyForOk) {
    // Red is expected for whatever is not "ok": a text that reports trouble and also an empty one,
    // which must not pass for a good result.
    const std::pair<const char*, QColor> cases[] = {
        {"ok", QColor(0x14, 0x96, 0x37)}, {"Unavailable", QColor(0xC8, 0x1E, 0x1E)}, {"", QColor(0xC8, 0x1E, 0x1E)}};
    for (const auto& [text, colour] : cases) {
        showHomeWith(text);
        QAbstractButton* shown = mark(QStringLiteral("Database integrity: ") + text);
        ASSERT_NE(shown, nullptr) << text;
        // The image is measured in device pixels, hence the factor below: at a ratio of 2 the
        // point (20, 16) of the button is pixel (40, 32).
        const QImage image = shown->grab().toImage();
        // The centre of the mark, right of the padding.
        EXPECT_EQ(image.pixelColor(20 * image.devicePixelRatio(), 16 * image.devicePixelRatio()), colour) << text;
    }
}

TEST_F(IntegrityMarkTest, IntegrityFlyoutOpensOnClickAndClosesByItself) {
    showHomeWith("*** in database main *** Page 3 is never used");
    QTimer* timer = timerStartedBy(&window, [this] {
        QTest::mouseClick(
            mark(QStringLiteral("Database integrity: ") + "*** in database main *** Page 3 is never used"),
            Qt::LeftButton);
    });
    QLabel* flyout = shownFlyout(&window);
    ASSERT_NE(flyout, nullptr) << "a click shows the flyout";
    EXPECT_EQ(flyout->text(), "*** in database main *** Page 3 is never used");
    // As plain text, a message that happens to contain markup characters is shown as it is.
    EXPECT_EQ(flyout->textFormat(), Qt::PlainText);
    ASSERT_NE(timer, nullptr) << "a click starts the flyout's timer";
    EXPECT_EQ(timer->interval(), 7000);
    // Restarts the same timer with 10 ms in place of its 7 seconds. The flyout still closes
    // through the timer's own timeout, without the test waiting that long.
    timer->start(10);
    EXPECT_TRUE(norv::test::waitUntil([flyout] { return !flyout->isVisible(); }));
}

TEST_F(HomeTest, LeavingHomeStopsTheIntegrityTimerAndReleasesTheScreen) {
    showHome();
    ASSERT_TRUE(norv::test::waitUntil([this] { return named("Database integrity: ok"); }));
    QWidget* window = norv::test::mainWindow();
    // A QPointer turns null when its object is deleted, so the checks after leaving home can ask
    // about the timer, the flyout and the layout without touching freed memory.
    const QPointer<QTimer> timer =
        timerStartedBy(window, [this] { QTest::mouseClick(named("Database integrity: ok"), Qt::LeftButton); });
    const QPointer<QLabel> flyout = shownFlyout(window);
    // Without these the checks after the click would prove nothing, since a timer that never ran
    // and a flyout that never opened would meet them too.
    ASSERT_TRUE(flyout && flyout->isVisible());
    ASSERT_TRUE(timer && timer->isActive());
    ASSERT_TRUE(showing<pole::HomeScreen>());
    const QPointer<QWidget> fill = contentPanel()->findChild<QWidget*>("homeLayout");
    ASSERT_NE(fill, nullptr);

    QTest::mouseClick(named("Settings"), Qt::LeftButton);
    // Checked before settle(): the timer has to be stopped and the flyout hidden by the click
    // itself. Either may still exist here or be gone already; both satisfy the condition.
    EXPECT_FALSE(timer && timer->isActive());
    EXPECT_FALSE(flyout && flyout->isVisible());
    EXPECT_EQ(shownFlyout(window), nullptr);
    EXPECT_FALSE(showing<pole::HomeScreen>());
    // Objects handed to deleteLater() go when events are processed, so their release is checked
    // only after this.
    settle();
    EXPECT_TRUE(flyout.isNull());
    EXPECT_TRUE(timer.isNull());
    EXPECT_TRUE(fill.isNull());
}

TEST_F(HomeTest, HomeFillsTheViewportAsTheWindowResizes) {
    showHome();
    QWidget* fill = contentPanel()->findChild<QWidget*>("homeLayout");
    ASSERT_NE(fill, nullptr);
    QWidget* viewport = norv::test::pageScroller()->viewport();
    // The minimum height is what is compared, as it makes the content fill the viewport even when
    // the cards need less room.
    const auto fills = [&] { return fill->minimumHeight() == viewport->height(); };
    EXPECT_TRUE(norv::test::waitUntil(fills));
    const int before = viewport->height();
    norv::test::mainWindow()->resize(390, 1100);
    // The viewport has to grow first. Until it does, the old heights still match, and the wait
    // below would succeed without the screen having followed the resize.
    ASSERT_TRUE(norv::test::waitUntil([&] { return viewport->height() > before; }));
    EXPECT_TRUE(norv::test::waitUntil(fills)) << fill->minimumHeight() << " for " << viewport->height();
}

TEST_F(HomeTest, StartButtonFollowsTheCurrentRecord) {
    startWithoutRecords();
    // Saved after the restart, so these rows are in the table while the unsaved record remains the
    // current one for the first case.
    const pole::Inspection done = saved("M-1", true);
    const pole::Inspection draft = saved("M-2", false);
    // Stored complete and then saved again without its job number, so it differs from the other
    // draft in a missing required header value.
    pole::Inspection incomplete = saved("M-3", false);
    incomplete.header.job_number.clear();
    norv::test::openRecords()->saveInspection(incomplete);
    struct Case {
        std::int64_t current;  // 0: the unsaved record start-up made
        const char* caption;
        bool shown;
        const char* headerIcon;
    };
    // The unsaved record has to come first, because nothing in the loop can return to it once
    // makeCurrent() has run. The caption follows the status, and the header decides whether the
    // button is shown: the incomplete draft has the caption "Continue inspection" but stays
    // hidden, with the icon that asks for the header.
    const Case cases[] = {{0, "New inspection", false, "header required_001.png"},
                          {draft.id, "Continue inspection", true, "header_001.png"},
                          {done.id, "New inspection", true, "header_001.png"},
                          {incomplete.id, "Continue inspection", false, "header required_001.png"}};
    for (const Case& c : cases) {
        if (c.current != 0) makeCurrent(c.current);
        showHome();
        auto* start = named(c.caption);
        ASSERT_NE(start, nullptr) << c.caption;
        EXPECT_EQ(shown(start), c.shown) << c.caption;
        EXPECT_TRUE(showsIcon(named("Header information"), c.headerIcon)) << c.caption;
    }
}

TEST_F(HomeTest, NewInspectionFromACompletedRecordCreatesAndSavesADraft) {
    makeCurrent(saved("M-1", true).id);
    showHome();
    QTest::mouseClick(named("New inspection"), Qt::LeftButton);
    // In SQL the comparison yields 1 or 0, so the sum counts the drafts: two records, one of them
    // a draft. It is read straight after the click, so the row has to be stored by then.
    EXPECT_EQ(query("SELECT count(*), sum(status='Draft') FROM inspections"), "2|1\n");
    EXPECT_TRUE(showing<pole::PoleScreen>());
    const norv::test::CurrentRecord now = current();
    EXPECT_EQ(std::to_string(now.id) + "\n", query("SELECT max(id) FROM inspections")) << "the new record is current";
    EXPECT_EQ(query("SELECT status FROM inspections WHERE id = " + std::to_string(now.id)), "Draft\n");
    EXPECT_EQ(now.mapNumber, "M-1") << "the header comes from the record it continues";
}

TEST_F(HomeTest, EditWaitsForABusyOperationAndReportsAMissingRecord) {
    const pole::Inspection card = saved("M-1", true);
    const pole::Inspection draft = saved("M-2", false);
    makeCurrent(draft.id);
    {
        // Busy choosing a photo for the current record.
        const norv::test::ChoosingPhoto busy(fileChooser);
        // The busy object lives to the end of this block, so the whole exchange up to the closed
        // dialog happens during the operation. The card shown is not the current record, so a
        // wrongly opened one would be noticed.
        showHome(card.id);
        ASSERT_TRUE(shown(named("Edit record")));
        ASSERT_TRUE(named("Edit record")->isEnabled());
        QTest::mouseClick(named("Edit record"), Qt::LeftButton);
        auto* dialog = norv::test::waitForDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(norv::test::titleOf(dialog), "Please wait");
        EXPECT_TRUE(showing<pole::HomeScreen>());
        dialog->reject();
        ASSERT_TRUE(norv::test::dialogsClosed());
    }
    EXPECT_EQ(current().id, draft.id) << "the card's record is not opened";

    showHome(card.id);
    // Deleted after the card is built, so the card still offers a record whose row is gone.
    query("DELETE FROM inspections");
    QTest::mouseClick(named("Edit record"), Qt::LeftButton);
    auto* dialog = norv::test::waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Cannot open record");
    EXPECT_TRUE(showing<pole::HomeScreen>());
    dialog->reject();
    ASSERT_TRUE(norv::test::dialogsClosed());
    // The table is empty by now, so the failed opening must have left the current record as it
    // was.
    EXPECT_EQ(current().mapNumber, "M-2") << "still the record it was";
}

TEST_F(HomeTest, SettingsAsksForAnInspectorName) {
    // A name of spaces alone has to count as no name.
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.inspector = "  "; });
    showHome();
    EXPECT_TRUE(showsIcon(named("Settings"), "settings focus.png"));
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.inspector = "Pat Lee"; });
    showHome();
    EXPECT_TRUE(showsIcon(named("Settings"), "settings.png"));
}

TEST_F(HomeTest, CardDetailShowsDataAndMethodsInFullAndFlagsRejects) {
    pole::Inspection record = saved("M-1", false);
    record.fields["disposition"] = "REJECT";
    // Given in one order and expected in the other, so the text below also checks how the methods
    // are arranged.
    record.inspection_methods = {"Sound & Bore", "Excavate"};
    norv::test::openRecords()->saveInspection(record);
    makeCurrent(record.id);
    showHome();
    auto* detail = contentPanel()->findChild<pole::ui::DetailText*>("detailText");
    ASSERT_NE(detail, nullptr);
    // An empty value keeps its place between the separators, which is why two bars stand with just
    // spaces between them.
    EXPECT_EQ(detail->accessibleName().toStdString(),
              "P-M-1 Elm St | 1975 | SPCCA | 4\\40 |  | 40- | Excavate, Sound & Bore")
        << "no notes, nothing after the methods";
    EXPECT_TRUE(drawsIn(*detail, QColor(0xBE, 0, 0))) << "the methods of a rejected pole are red";

    const int width = 240;
    // Taken at a fixed width before there are notes, so that a difference later could come only
    // from the notes.
    const int withoutNotes = detail->heightForWidth(width);
    // Too long for one line and with a line break of its own, so the notes would add height in
    // both ways if they were allowed to.
    record.notes = std::string(240, 'n') + "\nend";
    norv::test::openRecords()->saveInspection(record);
    showHome();
    // Looked up again because showHome() may have replaced the card, and the earlier pointer with
    // it.
    detail = contentPanel()->findChild<pole::ui::DetailText*>("detailText");
    EXPECT_EQ(detail->heightForWidth(width), withoutNotes) << "notes never add a line";
    EXPECT_TRUE(norv::test::lastLineEndsInDots(detail->grab().toImage())) << "the notes that do not fit are elided";
}

}  // namespace

namespace {

TEST_F(HomeTest, DeletingARecordAsksFirstThenShowsTheNextOne) {
    saved("M-1", true);
    const pole::Inspection middle = saved("M-2", true);
    makeCurrent(saved("M-3", true).id);
    // Presses delete on the card and answers the question with the named button. "Space" is not a
    // button but stands for pressing that key on whatever has the focus.
    auto deleteShown = [this](const char* button) {
        QTest::mouseClick(named("Delete record"), Qt::LeftButton);
        auto* dialog = norv::test::waitForDialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_EQ(norv::test::titleOf(dialog), "Delete record?");
            if (std::string(button) == "Space") {
                // Keyboard focus needs an active window, so the key is sent after the dialog has
                // become one.
                dialog->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
                QWidget* focus = dialog->focusWidget();
                EXPECT_TRUE(focus && focus->accessibleName() == "Dismiss without continuing");
                QTest::keyClick(focus ? focus : dialog, Qt::Key_Space);
                // If the key did not close the dialog, it is dismissed here so that the steps
                // after it can still run.
                if (dialog->isVisible()) dialog->reject();
            } else {
                EXPECT_TRUE(norv::test::pressDialogButton(button));
            }
        }
        EXPECT_TRUE(norv::test::dialogsClosed());
        settle();
    };

    // M-2 is on the card while M-3 is current. Confirming deletes M-2 and shows M-3; deleting that
    // leaves nothing newer, so the card falls back to M-1.
    showHome(middle.id);
    deleteShown("Dismiss without continuing");
    EXPECT_EQ(query("SELECT count(*) FROM inspections"), "3\n");
    deleteShown("Space");
    EXPECT_EQ(query("SELECT count(*) FROM inspections"), "3\n") << "a stray Space deletes nothing";

    deleteShown("Confirm delete");
    EXPECT_EQ(query("SELECT group_concat(map_number) FROM inspections"), "M-1,M-3\n");
    EXPECT_EQ(cardTitle(contentPanel()), "Map #: M-3") << "the next record is shown";

    // Deleting the current record makes the one shown next current.
    deleteShown("Confirm delete");
    EXPECT_EQ(query("SELECT group_concat(map_number) FROM inspections"), "M-1\n");
    EXPECT_EQ(cardTitle(contentPanel()), "Map #: M-1");
    const norv::test::CurrentRecord now = current();
    EXPECT_EQ(now.mapNumber, "M-1");
    // One row is left, so the query gives a single id, and the conversion stops at the line end.
    EXPECT_EQ(now.id, std::stoll(query("SELECT id FROM inspections")));
}

}  // namespace
