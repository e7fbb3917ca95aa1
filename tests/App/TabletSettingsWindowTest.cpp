/*
 * Checks the settings window of the tablet layout, first the pure arithmetic that sizes and places
 * it, then its life in the running application. The fixture brings the application up in the
 * tablet layout, and the ribbon's "settings" word opens the window over the main one. A choice
 * that needs a dialog closes the window, runs over the main window and then opens a new one, so
 * the tests hand the old pointer to `waitForWindow` to tell the two apart. Closing the window, or
 * going back to the records, ends that round and leaves the tablet workspace showing.
 */
#include "App/TabletSettingsWindow.h"
#include "App/ui/SettingsPage.h"
#include "App/ui/TabletScreen.h"
#include "Configuration/Folders.h"
#include "HomeFixture.h"
#include "OutsideSteps.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <string>

namespace {

using norv::test::HomeTest;
using norv::test::mainWindow;
using norv::test::openDialog;
using norv::test::settingsInForce;
using norv::test::showing;
using pole::Rect;

// The expected numbers follow from a window of 960 by 780 at 96 dpi, scaled by dpi / 96, then
// limited to the work area less 24 in each direction, and centred in what is left.
TEST(TabletSettingsWindowRules, SizeAndPlaceFollowTheWorkAreaAndDpi) {
    struct Case {
        Rect work;
        unsigned dpi;
        Rect expected;
    };
    // At 144 dpi the window would be 1440 by 1170. The width fits 1920, so left is (1920 - 1440) /
    // 2 = 240; the height is cut to 1080 - 24 = 1056, so it runs from 12 to 1068. In the 120 dpi
    // row 975 fits into 2000, and the remainder 1025 halves to 512.
    const Case cases[] = {
        {{0, 0, 1280, 800}, 96, {160, 12, 1120, 788}},
        {{0, 0, 1920, 1080}, 144, {240, 12, 1680, 1068}},
        // A second monitor, and a task bar above the work area.
        {{1920, 40, 3840, 1080}, 96, {2400, 170, 3360, 950}},
        // Smaller than the window: 24 less each way, centred.
        {{0, 0, 800, 600}, 96, {12, 12, 788, 588}},
        // An odd remainder is cut toward zero.
        {{0, 0, 1281, 801}, 96, {160, 12, 1120, 789}},
        {{0, 0, 3000, 2000}, 120, {900, 512, 2100, 1487}},
    };
    // The message names the work area and dpi, since the rows share one expectation and a failure
    // would not tell which row it came from.
    for (const Case& c : cases) {
        EXPECT_EQ(pole::settingsWindowRect(c.work, c.dpi), c.expected)
            << c.work.left << "," << c.work.top << " " << c.work.width() << "x" << c.work.height() << "@" << c.dpi;
    }
}

class TabletSettingsWindowTest : public HomeTest {
protected:
    // The mode is applied before HOME is shown, because the layout is chosen from the settings in
    // force at that moment.
    TabletSettingsWindowTest() {
        norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.mode = "Tablet"; });
        // HOME maximises the window for the tablet layout; restored, it
        // takes the tablet's size.
        showHome();
        mainWindow()->showNormal();
        resizeWindow(QSize(1280, 800));
        settle();
    }
    // Waits for a settings window other than `former` to be shown.
    QWidget* waitForWindow(const QWidget* former = nullptr) {
        // The window is looked up afresh on each try, as the old one may vanish and its successor
        // appear while this waits. `former` is compared by address and never dereferenced, so a
        // caller may pass a window that is already destroyed.
        norv::test::waitUntil([&] {
            QWidget* shown = settingsWindow();
            return shown && shown != former && shown->isVisible();
        });
        return settingsWindow() != former ? settingsWindow() : nullptr;
    }
    bool waitForNoWindow() {
        return norv::test::waitUntil([&] { return settingsWindows().isEmpty(); });
    }
    // Finds a button by accessible name in the window open now; null without a window or while no
    // such button is visible. Look it up again after a change, since a rebuilt page has new
    // buttons.
    QAbstractButton* tile(const QString& name) const {
        if (!settingsWindow()) return nullptr;
        for (auto* button : settingsWindow()->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == name && button->isVisible()) return button;
        }
        return nullptr;
    }
    // A click through the main window, as the window system delivers it.
    void clickMainWindow(QWidget* target) {
        // The click goes to the native window, in that window's coordinates, so that input
        // blocking applies to it. Sent to the widget directly, it would arrive even while another
        // window holds the input.
        const QPoint at = target->mapTo(mainWindow(), target->rect().center());
        QTest::mouseClick(mainWindow()->windowHandle(), Qt::LeftButton, {}, at);
        settle();
    }
};

TEST_F(TabletSettingsWindowTest, OpensOwnedByTheMainWindowWhichTakesNoInput) {
    ASSERT_TRUE(norv::test::chooseOnRibbon("settings"));
    QWidget* shown = waitForWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isWindow());
    EXPECT_EQ(shown->parentWidget(), mainWindow()) << "owned by the main window";
    EXPECT_EQ(shown->windowTitle(), "DWKS NORV - SETTINGS");
    EXPECT_EQ(mainWindow()->windowTitle(), "DWKS NORV - SETTINGS");
    EXPECT_TRUE(showing<pole::ui::SettingsPage>());
    EXPECT_NE(tile("Back to Pole Records"), nullptr) << "the window form of the page";
    EXPECT_NE(tile("Report Layout"), nullptr);
    EXPECT_NE(tile("GPS Source"), nullptr);

    // The main window still shows the tablet workspace, but ignores clicks.
    QAbstractButton* modeButton = named("Tablet mode - switch mode");
    ASSERT_NE(modeButton, nullptr);
    // Had this click got through, the mode would have become Handheld, as the same click does at
    // the end of the test.
    clickMainWindow(modeButton);
    EXPECT_EQ(settingsInForce().mode, "Tablet");
    EXPECT_EQ(settingsWindow(), shown);

    // Closing it without a choice goes home: the tablet workspace.
    shown->close();
    ASSERT_TRUE(waitForNoWindow());
    settle();
    EXPECT_TRUE(showing<pole::TabletScreen>());
    EXPECT_EQ(mainWindow()->windowTitle(), "DWKS NORV - TABLET");
    EXPECT_EQ(openDialog(), nullptr) << "no word runs";

    // Now the same click reaches the main window.
    modeButton = named("Tablet mode - switch mode");
    ASSERT_NE(modeButton, nullptr);
    clickMainWindow(modeButton);
    EXPECT_EQ(settingsInForce().mode, "Handheld");
}

// Escape closes the window as its close button does, from wherever the
// focus is in it; assistive technology meets it as a dialog, by its title.
TEST_F(TabletSettingsWindowTest, EscapeClosesItAndItReadsAsADialog) {
    ASSERT_TRUE(norv::test::chooseOnRibbon("settings"));
    QWidget* shown = waitForWindow();
    ASSERT_NE(shown, nullptr);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(shown);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Dialog);
    EXPECT_EQ(node->text(QAccessible::Name), "DWKS NORV - SETTINGS");
    // The window type stays Qt::Window although the accessible role is a dialog, so the role must
    // not be obtained by changing the type flag.
    EXPECT_EQ(shown->windowFlags() & Qt::WindowType_Mask, Qt::Window) << "framed and placed as before";

    QAbstractButton* layout = tile("Report Layout");
    ASSERT_NE(layout, nullptr);
    // Focus is put on a button inside the page, so the key has to travel up from a child to the
    // window.
    layout->setFocus(Qt::TabFocusReason);
    QTest::keyClick(layout, Qt::Key_Escape);
    ASSERT_TRUE(waitForNoWindow());
    settle();
    EXPECT_TRUE(showing<pole::TabletScreen>()) << "closed without a choice: home";
    EXPECT_EQ(openDialog(), nullptr) << "no word runs";
}

TEST_F(TabletSettingsWindowTest, DataControlsRunOverTheMainWindowThenTheWindowReopens) {
    ASSERT_TRUE(norv::test::chooseOnRibbon("settings"));
    QWidget* first = waitForWindow();
    ASSERT_NE(first, nullptr);
    // The guard turns null when the window is destroyed, which the plain pointer cannot show.
    QPointer<QWidget> firstGuard = first;
    QTest::mouseClick(tile("Data Controls"), Qt::LeftButton);

    pole::ui::ContentDialog* controls = norv::test::waitForDialog();
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(norv::test::titleOf(controls), "Data Controls");
    EXPECT_EQ(controls->parentWidget(), mainWindow());
    EXPECT_EQ(settingsWindow(), nullptr) << "the settings window is closed meanwhile";
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss Data Controls"));

    // `first` now serves as an address to rule out, not as a window to use.
    QWidget* second = waitForWindow(first);
    ASSERT_NE(second, nullptr) << "the window opens again";
    settle();
    EXPECT_TRUE(firstGuard.isNull()) << "each pass makes a new window";
    EXPECT_EQ(second->windowTitle(), "DWKS NORV - SETTINGS");
    QTest::mouseClick(tile("Back to Pole Records"), Qt::LeftButton);
    ASSERT_TRUE(waitForNoWindow());
    settle();
    EXPECT_TRUE(showing<pole::TabletScreen>());
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(TabletSettingsWindowTest, ChangesInPlaceKeepItOpenAndAWordReopensIt) {
    ASSERT_TRUE(norv::test::chooseOnRibbon("settings"));
    QWidget* first = waitForWindow();
    ASSERT_NE(first, nullptr);
    // The GPS switch rebuilds the page inside the window, and keeps the focus.
    tile("GPS on")->setFocus();
    // The switch is handled within the page: the same window stays, but the button is replaced by
    // one named "GPS off".
    QTest::mouseClick(tile("GPS on"), Qt::LeftButton);
    settle();
    EXPECT_EQ(settingsWindow(), first);
    EXPECT_TRUE(first->isVisible());
    ASSERT_NE(tile("GPS off"), nullptr);
    // The focus may arrive after the rebuild, hence the wait. `focusWidget` reports the window's
    // own focus child, so the check does not depend on the window being active.
    EXPECT_TRUE(norv::test::waitUntil([&] { return first->focusWidget() == tile("GPS off"); }));

    // A word whose operation ends at once: installing a configuration,
    // whose file dialog is cancelled.
    const std::size_t asked = fileChooser->requests.size();
    QTest::mouseClick(tile("Install configuration file"), Qt::LeftButton);
    QWidget* second = waitForWindow(first);
    ASSERT_NE(second, nullptr);
    // Exactly one more request shows that the word ran once and was not repeated when the window
    // reopened.
    EXPECT_EQ(fileChooser->requests.size(), asked + 1) << "the word ran";
    EXPECT_EQ(openDialog(), nullptr);

    // A second start while it is open does nothing.
    EXPECT_TRUE(norv::test::chooseOnRibbon("settings")) << "the ribbon item is still offered";
    settle();
    EXPECT_EQ(settingsWindow(), second);
    // If the word of the previous pass were still remembered, this close would run it again.
    second->close();
    ASSERT_TRUE(waitForNoWindow());
    settle();
    EXPECT_TRUE(showing<pole::TabletScreen>());
    EXPECT_EQ(openDialog(), nullptr) << "the word was taken by its pass: closing runs nothing";
}

TEST_F(TabletSettingsWindowTest, SettingsEditedFromTheWindowShowWhenItReopens) {
    ASSERT_TRUE(norv::test::chooseOnRibbon("settings"));
    QWidget* shown = waitForWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(tile("Select serial port"), nullptr) << "no serial row while the source is the location service";

    QTest::mouseClick(tile("GPS Source"), Qt::LeftButton);
    pole::ui::ContentDialog* editor = norv::test::waitForDialog();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(norv::test::titleOf(editor), "GPS Source");
    auto* list = editor->findChild<QComboBox*>();
    // The source is picked by caption, so the test does not rest on the order of the list.
    list->setCurrentIndex(list->findText("Serial GPS"));
    ASSERT_TRUE(norv::test::pressDialogButton("Save and go back"));
    // The editor ran with the settings window closed, so the saved source can only be seen in the
    // next window, where the serial port row now appears.
    shown = waitForWindow(shown);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(settingsInForce().gpsAdvancedMode);
    EXPECT_NE(tile("Select serial port"), nullptr) << "rebuilt from the saved settings";

    QTest::mouseClick(tile("Inspector"), Qt::LeftButton);
    editor = norv::test::waitForDialog();
    ASSERT_NE(editor, nullptr);
    editor->findChild<QLineEdit*>()->setText("Jo Park");
    ASSERT_TRUE(norv::test::pressDialogButton("Save and go back"));
    shown = waitForWindow(shown);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(settingsInForce().inspector, "Jo Park");
    bool noted = false;
    // One label with exactly this text is enough, wherever the page puts it.
    for (auto* label : shown->findChildren<QLabel*>()) noted |= label->text() == "Jo Park";
    EXPECT_TRUE(noted);
    shown->close();
    ASSERT_TRUE(waitForNoWindow());
    settle();
    EXPECT_TRUE(showing<pole::TabletScreen>());
}

}  // namespace
