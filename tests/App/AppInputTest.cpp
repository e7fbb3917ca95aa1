#include "AppFixture.h"
#include "App/ui/SettingsPage.h"
#include "App/ui/TimesheetScreen.h"
#include "KeyboardProbe.h"
#include "OutsideSteps.h"
#include "Records/Inspection.h"
#include "UI/WidgetRules.h"
#include "UI/ui/DialogKeyboard.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

namespace {

using namespace pole;
using namespace pole::ui;
using norv::test::AppTest;
using norv::test::findButton;
using norv::test::mainWindow;
using norv::test::pressDialogButton;
using norv::test::waitForDialog;
using norv::test::waitUntil;

class AppInputTest : public AppTest {
protected:
    // Applied as the settings screens apply them.
    void keyboardSetting(bool on, pole::Mode mode) {
        norv::test::applyChanged(app, [&](pole::DeviceSettings& s) {
            s.virtualKeyboardEnabled = on;
            s.mode = std::string(pole::modeText(mode));
        });
    }
    QLineEdit* pageBox() {
        auto* box = new QLineEdit;
        append(norv::test::contentPanel(), box);
        waitUntil([box] { return box->isVisible(); });
        return box;
    }
    // The keyboard under the page; the dialogs' own keyboards are not in the window's content.
    static VirtualKeyboard* mainKeyboard() { return mainWindow()->centralWidget()->findChild<VirtualKeyboard*>(); }
    // The setting editor's inspector dialog, open: a dialog of the application with a text box.
    QCoro::Task<> editInspector() {
        QCoro::Task<> editing = app->editHandheldSetting("inspector");
        EXPECT_NE(waitForDialog(), nullptr);
        return editing;
    }
    static QLineEdit* inspectorBox(ContentDialog* dialog) {
        for (auto* box : dialog->findChildren<QLineEdit*>())
            if (box->accessibleName() == "Inspector") return box;
        return nullptr;
    }
    static void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, 4)); }
    static QAbstractButton* keyOf(const VirtualKeyboard* keyboard, const QString& name) {
        for (QAbstractButton* key : keyboard->root()->findChildren<QAbstractButton*>()) {
            if (key->accessibleName() == name) return key;
        }
        return nullptr;
    }
};

TEST_F(AppInputTest, MainKeyboardFollowsTheSettingAndScreenChanges) {
    ASSERT_NE(mainKeyboard(), nullptr);
    QLineEdit* box = pageBox();
    using pole::Mode;
    struct Case {
        bool on;
        Mode mode;
        bool shows;
    };
    for (const Case c : {Case{true, Mode::Handheld, true}, Case{false, Mode::Handheld, false}, Case{true, Mode::Tablet, false}}) {
        SCOPED_TRACE(std::string(pole::modeText(c.mode)) + (c.on ? " on" : " off"));
        keyboardSetting(c.on, c.mode);
        tap(box);
        EXPECT_EQ(norv::test::keyboardUp(*mainKeyboard()), c.shows);
    }
    keyboardSetting(true, Mode::Handheld);
    tap(box);
    ASSERT_TRUE(norv::test::keyboardUp(*mainKeyboard()));
    tap(keyOf(mainKeyboard(), "O"));
    tap(keyOf(mainKeyboard(), "K"));
    EXPECT_EQ(box->text(), "OK");
    keyboardSetting(false, Mode::Handheld);
    EXPECT_FALSE(norv::test::keyboardUp(*mainKeyboard())) << "switching it off hides it";
    keyboardSetting(true, Mode::Handheld);
    tap(box);
    ASSERT_TRUE(norv::test::keyboardUp(*mainKeyboard()));
    app->showSettings(false);
    ASSERT_TRUE(norv::test::showing<pole::ui::SettingsPage>());
    EXPECT_FALSE(norv::test::keyboardUp(*mainKeyboard())) << "a new screen hides it";
}

TEST_F(AppInputTest, PresenterGivesDialogsWithATextBoxTheirOwnKeyboard) {
    keyboardSetting(true, pole::Mode::Handheld);
    QLineEdit* box = pageBox();
    tap(box);
    ASSERT_TRUE(norv::test::keyboardUp(*mainKeyboard()));

    QCoro::Task<> editing = editInspector();
    ContentDialog* dialog = norv::test::openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(norv::test::keyboardUp(*mainKeyboard())) << "the main keyboard hides while a dialog is open";

    QLineEdit* name = inspectorBox(dialog);
    ASSERT_NE(name, nullptr);
    QWidget* panel = name->parentWidget();
    QWidget* host = dialog->content();
    ASSERT_NE(host, panel);
    EXPECT_EQ(host->height(), dialogKeyboardHostHeight(mainWindow()->centralWidget()->height()));
    auto* scroller = host->findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->widget(), panel) << "the dialog's own content scrolls above its keyboard";
    auto* keyboard = host->findChild<VirtualKeyboard*>();
    ASSERT_NE(keyboard, nullptr);
    name->clear();
    tap(name);
    ASSERT_TRUE(norv::test::keyboardUp(*keyboard));
    tap(keyOf(keyboard, "A"));
    EXPECT_EQ(name->text(), "A");

    QPointer<VirtualKeyboard> dropped(keyboard);
    ASSERT_TRUE(pressDialogButton("Dismiss without saving"));
    QCoro::waitFor(editing);
    waitUntil([&] { return dropped.isNull(); });
    EXPECT_TRUE(dropped.isNull()) << "the dialog's keyboard goes when it closes";
}

TEST_F(AppInputTest, DialogsKeepTheirContentWithoutTheKeyboardSetting) {
    keyboardSetting(false, pole::Mode::Handheld);
    QCoro::Task<> editing = editInspector();
    ContentDialog* dialog = norv::test::openDialog();
    ASSERT_NE(dialog, nullptr);
    QLineEdit* name = inspectorBox(dialog);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(dialog->content(), name->parentWidget());
    EXPECT_EQ(dialog->content()->findChild<VirtualKeyboard*>(), nullptr);
    ASSERT_TRUE(pressDialogButton("Dismiss without saving"));
    QCoro::waitFor(editing);
}

// A day of the handheld timesheet takes its hours on the keypad.
TEST_F(AppInputTest, HoursDialogReturnsTheAcceptedHours) {
    // TIME SHEET on FILE, from HOME.
    ASSERT_TRUE(norv::test::showing<pole::HomeScreen>());
    ASSERT_TRUE(norv::test::pressOnPage("File"));
    ASSERT_TRUE(norv::test::pressOnPage("Time Sheet"));
    ASSERT_TRUE(norv::test::showing<pole::TimesheetScreen>());
    // The page is drawn anew after each change.
    const auto monday = [this]() -> QAbstractButton* {
        for (auto* button : norv::test::contentPanel()->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == "Monday hours") return button;
        }
        return nullptr;
    };
    ASSERT_NE(monday(), nullptr);
    QTest::mouseClick(monday(), Qt::LeftButton);
    ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Hours");
    for (const char* key : {"Clear", "8", ".", "2", "5", "Accept"}) {
        QAbstractButton* button = findButton(dialog, key);
        ASSERT_NE(button, nullptr) << key;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    const auto shown = [&monday] {
        QAbstractButton* day = monday();
        QLabel* text = day ? day->parentWidget()->findChildren<QLabel*>().value(0) : nullptr;
        return text ? text->text() : QString();
    };
    EXPECT_TRUE(waitUntil([&] { return shown() == "8.25"; })) << shown().toStdString();
}

// A record's field on the keypad takes digits by the field's rules: a year
// extends its offered "19" or is typed whole, a full value gives way to the
// first digit.
TEST_F(AppInputTest, NumericDialogTakesDigitsByTheFieldsRules) {
    struct Case {
        const char* key;
        const char* start;
        std::initializer_list<const char*> keys;
        const char* expected;
    };
    const Case cases[] = {
        {"original", "", {"1", "1", "1", "1"}, "111"},
        {"original", "120", {"4", "5"}, "45"},
        {"vintage", "", {"9", "5"}, "1995"},
        {"vintage", "", {"1", "9", "8", "5"}, "1985"},
        {"reading1", "", {"1", "2", "3", "4", ".", "4", "5", "6"}, "123.45"},
        {"clearance", "12.50", {"7", ".", "5"}, "7.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.start);
        pole::Inspection record;
        if (*c.start) record.fields[c.key] = c.start;
        auto task = app->numericDialog(record, c.key, "Field");
        ContentDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        for (const char* key : c.keys) {
            QAbstractButton* button = findButton(dialog, key);
            ASSERT_NE(button, nullptr) << key;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QAbstractButton* accept = findButton(dialog, "Accept");
        ASSERT_NE(accept, nullptr);
        QTest::mouseClick(accept, Qt::LeftButton);
        EXPECT_EQ(QCoro::waitFor(task), std::optional<QString>(c.expected));
    }
}

TEST_F(AppInputTest, NumericDialogWhileAnotherDialogIsOpenGivesNothing) {
    norv::test::HeldKeypad held(app);
    pole::Inspection record;
    record.fields["original"] = "40";
    auto task = app->numericDialog(record, "original", "Original");
    EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
    held.close();
    EXPECT_EQ(norv::test::openDialog(), nullptr);
}

}  // namespace
