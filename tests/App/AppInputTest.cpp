#include "AppFixture.h"
#include "Records/Inspection.h"
#include "UI/WidgetRules.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

namespace {

using namespace pole::ui;
using norv::test::AppTest;
using norv::test::findButton;
using norv::test::pressDialogButton;
using norv::test::waitForDialog;
using norv::test::waitUntil;

class AppInputTest : public AppTest {
protected:
    void keyboardSetting(bool on, pole::Mode mode) {
        norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) { s.virtualKeyboardEnabled = on; });
        norv::test::useLayout(app.context(), mode);
        app.context().actions().applyKeyboardSetting();
    }
    QLineEdit* pageBox() {
        auto* box = new QLineEdit;
        append(app.context().screens().content(), box);
        waitUntil([box] { return box->isVisible(); });
        return box;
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
    ASSERT_NE(app.context().keyboard(), nullptr);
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
        EXPECT_EQ(app.context().keyboard()->isShown(), c.shows);
    }
    keyboardSetting(true, Mode::Handheld);
    tap(box);
    ASSERT_TRUE(app.context().keyboard()->isShown());
    tap(keyOf(app.context().keyboard(), "O"));
    tap(keyOf(app.context().keyboard(), "K"));
    EXPECT_EQ(box->text(), "OK");
    keyboardSetting(false, Mode::Handheld);
    EXPECT_FALSE(app.context().keyboard()->isShown()) << "switching it off hides it";
    keyboardSetting(true, Mode::Handheld);
    tap(box);
    app.context().screens().beginScreen();
    EXPECT_FALSE(app.context().keyboard()->isShown()) << "a new screen hides it";
}

TEST_F(AppInputTest, PresenterGivesDialogsWithATextBoxTheirOwnKeyboard) {
    keyboardSetting(true, pole::Mode::Handheld);
    QLineEdit* box = pageBox();
    tap(box);
    ASSERT_TRUE(app.context().keyboard()->isShown());

    auto* dialog = new ContentDialog(app.context().window());
    QWidget* panel = stackPanel(12);
    auto* name = new QLineEdit;
    append(panel, name);
    dialog->setContent(panel);
    dialog->setCloseButtonText("Cancel");
    auto task = app.context().showDialog(*dialog);
    ASSERT_EQ(waitForDialog(), dialog);
    EXPECT_FALSE(app.context().keyboard()->isShown()) << "the main keyboard hides while a dialog is open";

    QWidget* host = dialog->content();
    ASSERT_NE(host, panel);
    EXPECT_EQ(host->height(), dialogKeyboardHostHeight(app.context().window()->centralWidget()->height()));
    auto* scroller = host->findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->widget(), panel);
    auto* keyboard = host->findChild<VirtualKeyboard*>();
    ASSERT_NE(keyboard, nullptr);
    tap(name);
    ASSERT_TRUE(keyboard->isShown());
    tap(keyOf(keyboard, "A"));
    EXPECT_EQ(name->text(), "A");

    ASSERT_TRUE(pressDialogButton("Cancel"));
    QCoro::waitFor(task);
    QPointer<VirtualKeyboard> dropped(keyboard);
    waitUntil([&] { return dropped.isNull(); });
    EXPECT_TRUE(dropped.isNull()) << "the dialog's keyboard goes when it closes";
    delete dialog;
}

TEST_F(AppInputTest, DialogsKeepTheirContentWithoutTheKeyboardSetting) {
    keyboardSetting(false, pole::Mode::Handheld);
    auto* dialog = new ContentDialog(app.context().window());
    auto* name = new QLineEdit;
    dialog->setContent(name);
    dialog->setCloseButtonText("Cancel");
    auto task = app.context().showDialog(*dialog);
    ASSERT_EQ(waitForDialog(), dialog);
    EXPECT_EQ(dialog->content(), name);
    ASSERT_TRUE(pressDialogButton("Cancel"));
    QCoro::waitFor(task);
    delete dialog;
}

// A day of the handheld timesheet takes its hours on the keypad.
TEST_F(AppInputTest, HoursDialogReturnsTheAcceptedHours) {
    app.context().useDatabase(std::make_unique<pole::Database>(dataFolder() / "inspections.sqlite3",
                                                               "Pat Lee", "Eastern Standard Time", true));
    app.context().navigator().showTimesheet();
    ASSERT_EQ(app.context().screens().current(), pole::ScreenId::Timesheet);
    // The page is drawn anew after each change.
    const auto monday = [this]() -> QAbstractButton* {
        for (auto* button : app.context().screens().content()->findChildren<QAbstractButton*>()) {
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
// extends its offered "19", a full value gives way to the first digit.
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
        {"vintage", "", {"9", "5", "1"}, "1995"},
        {"reading1", "", {"1", "2", "3", "4", ".", "4", "5", "6"}, "123.45"},
        {"clearance", "12.50", {"7", ".", "5"}, "7.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.start);
        pole::Inspection record;
        if (*c.start) record.fields[c.key] = c.start;
        auto task = app.context().actions().numericDialog(record, c.key, "Field", nullptr);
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
    norv::test::HeldDialog held(app.context());
    pole::Inspection record;
    record.fields["original"] = "40";
    auto task = app.context().actions().numericDialog(record, "original", "Original", nullptr);
    EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
    held.close();
    EXPECT_EQ(norv::test::openDialog(), nullptr);
}

}  // namespace
