#include "AppFixture.h"
#include "RecordFlowFixture.h"
#include "RecordSteps.h"
#include "App/ui/SettingsPage.h"
#include "App/ui/TimesheetScreen.h"
#include "KeyboardProbe.h"
#include "OwnContext.h"
#include "App/ui/InputRoom.h"
#include "App/ui/ScreenContext.h"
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

// Presses `keys` on the keypad that opens, then Accept.
void typeOnTheKeypad(std::initializer_list<const char*> keys) {
    ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    for (const char* key : keys) {
        QAbstractButton* button = findButton(dialog, key);
        ASSERT_NE(button, nullptr) << key;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QAbstractButton* accept = findButton(dialog, "Accept");
    ASSERT_NE(accept, nullptr);
    QTest::mouseClick(accept, Qt::LeftButton);
}

class AppInputTest : public AppTest {
protected:
    // Put in force as the crew does: VIRTUAL KEYBOARD in Data Controls of
    // the handheld settings page, then the layout by the mode button. The
    // home of the layout is left shown.
    void keyboardSetting(bool on, pole::Mode mode) {
        ASSERT_TRUE(norv::test::switchLayout(pole::Mode::Handheld));
        if (norv::test::settingsInForce().virtualKeyboardEnabled != on) {
            ASSERT_TRUE(norv::test::pressShown("Settings"));
            ASSERT_TRUE(norv::test::pressShown("Data Controls"));
            ContentDialog* controls = waitForDialog();
            ASSERT_NE(controls, nullptr);
            QAbstractButton* toggle = findButton(controls, on ? "VIRTUAL KEYBOARD off" : "VIRTUAL KEYBOARD on");
            ASSERT_NE(toggle, nullptr);
            QTest::mouseClick(toggle, Qt::LeftButton);
            ASSERT_EQ(norv::test::settingsInForce().virtualKeyboardEnabled, on);
            ASSERT_TRUE(pressDialogButton("Dismiss Data Controls"));
            ASSERT_TRUE(norv::test::dialogsClosed());
        }
        ASSERT_TRUE(norv::test::switchLayout(mode));
    }
    QLineEdit* pageBox() {
        auto* box = new QLineEdit;
        append(norv::test::contentPanel(), box);
        waitUntil([box] { return box->isVisible(); });
        return box;
    }
    // The keyboard under the page; the dialogs' own keyboards are not in the window's content.
    static VirtualKeyboard* mainKeyboard() { return mainWindow()->centralWidget()->findChild<VirtualKeyboard*>(); }
    // The setting editor's inspector dialog, open from the settings page's
    // Inspector tile: a dialog of the application with a text box.
    static void editInspector() {
        if (!norv::test::showing<pole::ui::SettingsPage>()) {
            EXPECT_TRUE(norv::test::goHome() && norv::test::pressShown("Settings"));
        }
        EXPECT_TRUE(norv::test::pressShown("Inspector"));
        EXPECT_NE(waitForDialog(), nullptr);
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
    using pole::Mode;
    struct Case {
        bool on;
        Mode mode;
        bool shows;
    };
    for (const Case c : {Case{true, Mode::Handheld, true}, Case{false, Mode::Handheld, false}, Case{true, Mode::Tablet, false}}) {
        SCOPED_TRACE(std::string(pole::modeText(c.mode)) + (c.on ? " on" : " off"));
        ASSERT_NO_FATAL_FAILURE(keyboardSetting(c.on, c.mode));
        tap(pageBox());
        EXPECT_EQ(norv::test::keyboardUp(*mainKeyboard()), c.shows);
    }
    ASSERT_NO_FATAL_FAILURE(keyboardSetting(true, Mode::Handheld));
    QLineEdit* box = pageBox();
    tap(box);
    ASSERT_TRUE(norv::test::keyboardUp(*mainKeyboard()));
    tap(keyOf(mainKeyboard(), "O"));
    tap(keyOf(mainKeyboard(), "K"));
    EXPECT_EQ(box->text(), "OK");
    ASSERT_NO_FATAL_FAILURE(keyboardSetting(false, Mode::Handheld));
    EXPECT_FALSE(norv::test::keyboardUp(*mainKeyboard())) << "switching it off hides it";
    tap(pageBox());
    EXPECT_FALSE(norv::test::keyboardUp(*mainKeyboard())) << "and keeps it down";
    ASSERT_NO_FATAL_FAILURE(keyboardSetting(true, Mode::Handheld));
    tap(pageBox());
    ASSERT_TRUE(norv::test::keyboardUp(*mainKeyboard()));
    ASSERT_TRUE(norv::test::pressShown("Settings"));
    ASSERT_TRUE(norv::test::showing<pole::ui::SettingsPage>());
    EXPECT_FALSE(norv::test::keyboardUp(*mainKeyboard())) << "a new screen hides it";
}

TEST_F(AppInputTest, PresenterGivesDialogsWithATextBoxTheirOwnKeyboard) {
    ASSERT_NO_FATAL_FAILURE(keyboardSetting(true, pole::Mode::Handheld));
    // A text box on the settings page, its keyboard up.
    ASSERT_TRUE(norv::test::pressShown("Settings"));
    QLineEdit* box = pageBox();
    tap(box);
    ASSERT_TRUE(norv::test::keyboardUp(*mainKeyboard()));

    editInspector();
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
    EXPECT_TRUE(norv::test::dialogsClosed());
    waitUntil([&] { return dropped.isNull(); });
    EXPECT_TRUE(dropped.isNull()) << "the dialog's keyboard goes when it closes";
}

TEST_F(AppInputTest, DialogsKeepTheirContentWithoutTheKeyboardSetting) {
    ASSERT_NO_FATAL_FAILURE(keyboardSetting(false, pole::Mode::Handheld));
    editInspector();
    ContentDialog* dialog = norv::test::openDialog();
    ASSERT_NE(dialog, nullptr);
    QLineEdit* name = inspectorBox(dialog);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(dialog->content(), name->parentWidget());
    EXPECT_EQ(dialog->content()->findChild<VirtualKeyboard*>(), nullptr);
    ASSERT_TRUE(pressDialogButton("Dismiss without saving"));
    EXPECT_TRUE(norv::test::dialogsClosed());
}

// A day of the handheld timesheet takes its hours on the keypad.
TEST_F(AppInputTest, HoursDialogReturnsTheAcceptedHours) {
    // TIME SHEET on FILE, from HOME.
    ASSERT_TRUE(norv::test::showing<pole::HomeScreen>());
    ASSERT_TRUE(norv::test::pressOnPage("File"));
    ASSERT_TRUE(norv::test::pressOnPage("Time Sheet"));
    ASSERT_TRUE(norv::test::showing<pole::TimesheetScreen>());
    // The page is drawn anew after each change; the day's name tells its hours.
    const auto monday = [this]() -> QAbstractButton* {
        for (auto* button : norv::test::contentPanel()->findChildren<QAbstractButton*>()) {
            const QString name = button->accessibleName();
            if (button->isVisible() && (name == "Monday hours" || name.startsWith("Monday hours: "))) return button;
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

// The pole screen's keypads of a saved draft that passes every rule.
class PoleKeypadTest : public norv::test::RecordFlowTest {
protected:
    // The record's `key` set to `start` (none when empty) in the records
    // file, then opened on the pole screen by HOME's EDIT.
    void openWith(const std::string& key, const std::string& start) {
        {
            const auto records = norv::test::openRecords();
            pole::Inspection record = records->loadInspection(recordId);
            if (start.empty())
                record.fields.erase(key);
            else
                record.fields[key] = start;
            records->saveInspection(record);
        }
        ASSERT_TRUE(norv::test::openForEditing(recordId));
    }
    // The pole screen's button of a field, by the start of its accessible
    // name ("Circumference", "Date"), whatever value it shows.
    static QAbstractButton* fieldButton(const QString& caption) {
        for (auto* button : norv::test::contentPanel()->findChildren<QAbstractButton*>())
            if (button->accessibleName().startsWith(caption + " ") && button->isVisibleTo(mainWindow()))
                return button;
        return nullptr;
    }
};

// A record's field on the keypad takes digits by the field's rules: a year
// extends its offered "19" or is typed whole, a full value gives way to the
// first digit.
TEST_F(PoleKeypadTest, NumericDialogTakesDigitsByTheFieldsRules) {
    struct Case {
        const char* key;
        const char* caption;  // of its button on the pole screen
        const char* start;
        std::initializer_list<const char*> keys;
        const char* expected;
    };
    const Case cases[] = {
        {"original", "Circumference", "", {"1", "1", "1", "1"}, "111"},
        {"original", "Circumference", "120", {"4", "5"}, "45"},
        {"vintage", "Date", "", {"9", "5"}, "1995"},
        {"vintage", "Date", "", {"1", "9", "8", "5"}, "1985"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.start);
        ASSERT_NO_FATAL_FAILURE(openWith(c.key, c.start));
        QAbstractButton* field = fieldButton(c.caption);
        ASSERT_NE(field, nullptr);
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(typeOnTheKeypad(c.keys));
        ASSERT_TRUE(norv::test::dialogsClosed());
        EXPECT_TRUE(waitUntil([&] { return stored(c.key) == std::string(c.expected) + "\n"; })) << stored(c.key);
    }
}

TEST_F(PoleKeypadTest, NumericDialogWhileAnotherDialogIsOpenGivesNothing) {
    ASSERT_TRUE(norv::test::goHome() && norv::test::continueFromHome());
    QAbstractButton* circumference = fieldButton("Circumference");
    ASSERT_NE(circumference, nullptr);
    norv::test::HeldKeypad held;
    ContentDialog* date = norv::test::openDialog();
    // A press that reaches the page behind the date's keypad.
    circumference->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(norv::test::openDialog(), date) << "the circumference's keypad is not shown";
    held.close();
    EXPECT_EQ(norv::test::openDialog(), nullptr);
}

// The keypad of the decimal fields, resistance ("reading1") and clearance:
// no screen opens it (the handheld custom fields screen and the tablet's
// measurement dialog take them in text boxes), so the input room alone
// over a window of the test's own opens it as the pole screen does hers.
class OwnKeypadTest : public norv::test::ScreenTest {
protected:
    norv::test::AppFakes fakes;
};

TEST_F(OwnKeypadTest, DecimalFieldsTakeDigitsByTheFieldsRules) {
    norv::test::OwnContext own(fakes);
    pole::InputRoom input(own.context().partsFor<pole::InputRoom::Parts>());
    struct Case {
        const char* key;
        const char* start;
        std::initializer_list<const char*> keys;
        const char* expected;
    };
    const Case cases[] = {
        {"reading1", "", {"1", "2", "3", "4", ".", "4", "5", "6"}, "123.45"},
        {"clearance", "12.50", {"7", ".", "5"}, "7.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.start);
        pole::Inspection record;
        if (*c.start) record.fields[c.key] = c.start;
        auto task = input.numericDialog(record, c.key, "Field");
        ASSERT_NO_FATAL_FAILURE(typeOnTheKeypad(c.keys));
        EXPECT_EQ(QCoro::waitFor(task), std::optional<QString>(c.expected));
    }
}

}  // namespace
