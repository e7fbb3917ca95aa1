#include "AppFixture.h"
#include "AppOutside.h"
#include "KeyboardProbe.h"
#include "App/ui/FileScreen.h"
#include "App/ui/HeaderScreen.h"
#include "App/ui/HomeScreen.h"
#include "UI/ui/VirtualKeyboard.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using norv::test::contentPanel;
using norv::test::pressShown;
using norv::test::showing;

class ScreenFocusTest : public norv::test::AppTest {
protected:
    ScreenFocusTest() {
        norv::test::applyChanged(app, [](pole::DeviceSettings& s) {
            s.virtualKeyboardEnabled = true;
            s.mode = "Handheld";
        });
    }
    static pole::ui::VirtualKeyboard* mainKeyboard() {
        return norv::test::mainWindow()->centralWidget()->findChild<pole::ui::VirtualKeyboard*>();
    }
    // The control of the screen's page that has the focus; null when none.
    static QWidget* focusedControl() {
        QWidget* focused = QApplication::focusWidget();
        return focused && contentPanel()->isAncestorOf(focused) ? focused : nullptr;
    }
    // The first control Tab reaches on the page, as the window's focus chain
    // orders the page's shown controls.
    static QWidget* firstTabStop() {
        QWidget* panel = contentPanel();
        for (QWidget* next = panel->nextInFocusChain(); next && next != panel; next = next->nextInFocusChain())
            if (panel->isAncestorOf(next) && next->isVisible() && next->isEnabled() &&
                (next->focusPolicy() & Qt::TabFocus))
                return next;
        return nullptr;
    }
};

// Each screen opens with the focus on its first control, so that a
// keyboard or a screen reader starts there; a text box that gets it does
// not bring up the on-screen keyboard until it is tapped.
TEST_F(ScreenFocusTest, AScreenOpensOnItsFirstControlWithTheKeyboardDown) {
    struct Case {
        const char* screen;
        std::function<bool()> reach;
    };
    const Case cases[] = {
        {"HOME", [] { return norv::test::freshHome() && showing<pole::HomeScreen>(); }},
        {"HEADER", [] { return norv::test::goHome() && pressShown("Header information") && showing<pole::HeaderScreen>(); }},
        {"FILE", [] { return norv::test::goHome() && pressShown("File") && showing<pole::FileScreen>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        ASSERT_TRUE(c.reach());
        norv::test::settle();
        QWidget* focused = focusedControl();
        ASSERT_NE(focused, nullptr) << "opens with nothing focused";
        EXPECT_EQ(focused, firstTabStop());
        EXPECT_FALSE(focused->accessibleName().isEmpty());
        EXPECT_FALSE(norv::test::keyboardUp(*mainKeyboard()));
    }
    // HEADER's first control is a text box: a tap brings the keyboard up.
    ASSERT_TRUE(norv::test::goHome() && pressShown("Header information"));
    norv::test::settle();
    auto* box = qobject_cast<QLineEdit*>(focusedControl());
    ASSERT_NE(box, nullptr) << "HEADER opens on a text box";
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(norv::test::keyboardUp(*mainKeyboard()));
}

// A screen built again for the same screen keeps the focus on the control
// of the same name: Enter on HOME's NEXT walks the cards one by one.
TEST_F(ScreenFocusTest, AScreenBuiltAgainKeepsTheFocusedControl) {
    {
        const auto records = norv::test::openRecords();
        for (int i = 0; i < 4; ++i) records->createInspection();
    }
    ASSERT_TRUE(norv::test::showCard(1));
    QAbstractButton* next = norv::test::shownButton("Next record");
    ASSERT_NE(next, nullptr);
    next->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        norv::test::settle();
        ASSERT_TRUE(showing<pole::HomeScreen>());
        QWidget* focused = focusedControl();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->accessibleName(), "Next record");
    }
}

}  // namespace
