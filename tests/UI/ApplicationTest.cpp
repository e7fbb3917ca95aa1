#include "ScreenTest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// A button of a program's own, drawn by itself (a form's cell).
class OwnButton final : public QAbstractButton {
protected:
    void paintEvent(QPaintEvent*) override {}
};

using ApplicationTest = norv::test::ScreenTest;

// Return and Enter press the focused button of any kind, as Space does; a
// check box or radio button keeps Space for its mark and lets the dialog's
// default button take them, as it did.
TEST_F(ApplicationTest, EnterPressesTheFocusedButtonButNotACheckBoxOrRadioButton) {
    struct Case {
        const char* kind;
        std::function<QAbstractButton*()> make;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool pressed;  // else the dialog's default button is
    };
    const Case cases[] = {
        {"push button", [] { return new QPushButton("Next"); }, Qt::Key_Return, Qt::NoModifier, true},
        {"own button", [] { return new OwnButton; }, Qt::Key_Return, Qt::NoModifier, true},
        {"own button, keypad Enter", [] { return new OwnButton; }, Qt::Key_Enter, Qt::KeypadModifier, true},
        {"tool button", [] { return new QToolButton; }, Qt::Key_Enter, Qt::NoModifier, true},
        {"check box", [] { return new QCheckBox("Estimated?"); }, Qt::Key_Return, Qt::NoModifier, false},
        {"radio button", [] { return new QRadioButton("North"); }, Qt::Key_Enter, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        QAbstractButton* focused = c.make();
        focused->setFocusPolicy(Qt::StrongFocus);
        focused->setMinimumSize(48, 48);
        auto* accept = new QPushButton("Accept");
        accept->setDefault(true);
        layout->addWidget(focused);
        layout->addWidget(accept);
        int focusedClicks = 0;
        int acceptClicks = 0;
        QObject::connect(focused, &QAbstractButton::clicked, [&] { ++focusedClicks; });
        QObject::connect(accept, &QAbstractButton::clicked, [&] { ++acceptClicks; });
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(focused->hasFocus());
        QTest::keyClick(focused, c.key, c.modifiers);
        EXPECT_EQ(focusedClicks, c.pressed ? 1 : 0);
        EXPECT_EQ(acceptClicks, c.pressed ? 0 : 1);
        EXPECT_FALSE(focused->isChecked()) << "Enter ticks no box";
    }
}

}  // namespace
