/*
 * Checks the numeric keypad at two levels. Tables first run the plain text functions that add
 * digits or a point to a KeypadEntry, with no window involved. The KeypadTest fixture then opens
 * the real dialog over an owner window, drives it by button name, screen position or keyboard, and
 * compares the read-out and the presence of Accept. open() has to come before the other helpers,
 * which work on the dialog it stores; Accept or Back then ends the task with the text or no value.
 * The last test swaps the presenter to see how a refusal and exceptions come out.
 */
#include "ScreenTest.h"
#include "UI/KeypadEntry.h"
#include "UI/ui/NumericDialog.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QTest>

#include <map>
#include <stdexcept>
#include <system_error>

namespace {

using namespace pole::ui;
using norv::test::findButton;
using norv::test::ScreenTest;
using norv::test::waitForDialog;
using norv::test::waitUntil;

// A value of `whole` digits and `decimals` after the point, acceptable from
// `minimum` to `maximum` hundredths (whole units without decimals), where an
// empty text is incomplete.
KeypadEntry entryOf(std::string text, int whole, int decimals, int minimum, int maximum,
                    PointKey point = PointKey::BelowKeys, QString caption = {}) {
    KeypadEntry entry;
    entry.title = QStringLiteral("Enter value");
    entry.caption = std::move(caption);
    entry.text = std::move(text);
    entry.wholeDigits = whole;
    entry.decimals = decimals;
    entry.point = point;
    // The limits are captured by value because the validator lives on in the returned entry. With
    // two decimals "24.01" becomes 2401, so a maximum of 2400 makes it out of range. A number
    // under the minimum is only incomplete, since another digit may still lift it: with 14 to 120,
    // "12" is too low but "120" is accepted.
    entry.validator = [decimals, minimum, maximum](const std::string& typed) {
        bool ok = false;
        const double number = QString::fromStdString(typed).toDouble(&ok);
        if (!ok) return KeypadVerdict::Incomplete;
        const double value = decimals ? number * 100 : number;
        if (value > maximum) return KeypadVerdict::OutOfRange;
        return value >= minimum ? KeypadVerdict::Acceptable : KeypadVerdict::Incomplete;
    };
    return entry;
}
// Both limits are inclusive, and three keys can reach an incomplete value ("12"), an acceptable
// one ("120") and one out of range ("121").
KeypadEntry wholeEntry(std::string text = {}) { return entryOf(std::move(text), 3, 0, 14, 120); }
// The default "19" leaves room for two of the four digits, which lets the tests tell completing
// the start from replacing it.
KeypadEntry yearEntry(std::string text = "19") { return entryOf(std::move(text), 4, 0, 1880, 2026); }
// 15999 hundredths put the maximum at 159.99.
KeypadEntry decimalEntry(std::string text = {}) { return entryOf(std::move(text), 3, 2, 0, 15999); }
// 100000000 hundredths put the maximum at 1000000.00, the smallest whole number of seven digits.
KeypadEntry priceEntry(std::string text = {}) { return entryOf(std::move(text), 7, 2, 0, 100000000); }
// Of these entries, the one with its point inside the keypad and with a caption; 2400 hundredths
// make 24.00 the maximum.
KeypadEntry hoursEntry(std::string text = {}) {
    return entryOf(std::move(text), 3, 2, 0, 2400, PointKey::InKeypad, QStringLiteral("Quarter hours"));
}

// Digits before and after the point are limited separately: "12.3" takes a 4 as its second
// decimal, while "12.34" ignores a 5. A point is taken once, gets a leading zero on an empty text,
// and is ignored by the year, which has no decimals.
TEST(KeypadEntry, DigitsAndPointByTheDescription) {
    struct Case {
        KeypadEntry entry;
        std::string text;
        char key;
        std::string after;
    };
    const Case cases[] = {
        {wholeEntry(), "12", '3', "123"},
        {wholeEntry(), "123", '4', "123"},
        {decimalEntry(), "12.3", '4', "12.34"},
        {decimalEntry(), "12.34", '5', "12.34"},
        {priceEntry(), "123456", '7', "1234567"},
        {priceEntry(), "1234567", '8', "1234567"},
        {decimalEntry(), "12", '.', "12."},
        {decimalEntry(), "12.", '.', "12."},
        {decimalEntry(), "", '.', "0."},
        {yearEntry(), "19", '.', "19"},
    };
    for (const Case& c : cases) {
        const std::string after = c.key == '.' ? withPoint(c.entry, c.text) : withDigit(c.entry, c.text, c.key);
        EXPECT_EQ(after, c.after) << c.text << " + " << c.key;
    }
    EXPECT_EQ(verdictOf(KeypadEntry{}, "anything"), KeypadVerdict::Acceptable) << "no validator";
}

// Digits typed from the start follow the starting text while they fit, then
// stand alone; what fits nowhere is dropped.
TEST(KeypadEntry, DigitsTypedOverTheStart) {
    // `digits` holds the whole run typed since the start, not just the latest key; an empty
    // optional stands for input that is dropped.
    struct Case {
        KeypadEntry entry;
        std::string digits;
        std::optional<std::string> text;
    };
    // With the start "19", "85" gives the four digits "1985", but "198" would give "19198", one
    // too many, so it stands alone. "19851" is too long even by itself and yields nothing.
    // Decimals count too: "12.5" takes a 3 as its second decimal, while "34" would make three and
    // so replaces the start.
    const Case cases[] = {
        {yearEntry(), "8", "198"},
        {yearEntry(), "85", "1985"},
        {yearEntry(), "198", "198"},
        {yearEntry(), "1985", "1985"},
        {yearEntry(), "19851", std::nullopt},
        {yearEntry("1975"), "2", "2"},
        {wholeEntry("120"), "45", "45"},
        {wholeEntry("4"), "5", "45"},
        {priceEntry("0.00"), "4", "4"},
        {decimalEntry("12.5"), "3", "12.53"},
        {decimalEntry("12.5"), "34", "34"},
    };
    for (const Case& c : cases) EXPECT_EQ(typedOverStart(c.entry, c.digits), c.text) << c.entry.text << " + " << c.digits;
}

// Fixture for the tests that need the dialog on the screen; each test gets a fresh owner window
// and an empty list of notices.
class KeypadTest : public ScreenTest {
protected:
    KeypadTest() {
        owner.resize(390, 844);
        owner.show();
    }

    // Starts the dialog and returns while it is still open, so the caller can press keys and later
    // wait for the result. The notice callback captures the fixture, which must therefore outlive
    // the task.
    QCoro::Task<std::optional<QString>> open(KeypadEntry entry) {
        auto task = showNumericDialog(std::move(entry), &owner,
                                      [](ContentDialog& dialog) { return showContentDialog(dialog); },
                                      [this](const QString& text) { notices << text; });
        dialog = waitForDialog();
        // EXPECT, because a function that returns a value cannot use ASSERT.
        EXPECT_NE(dialog, nullptr);
        return task;
    }

    // Each button is looked up just before its click, since an earlier key may bring Accept up or
    // take it away. A name that is not found ends this call only; the calling test goes on.
    void press(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            QAbstractButton* button = findButton(dialog, QString::fromUtf8(name));
            ASSERT_NE(button, nullptr) << name;
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    // Where each shown button of the dialog's content is on the screen.
    std::map<QString, QRect> placesOfKeys() const {
        std::map<QString, QRect> places;
        // Hidden buttons are left out, so Accept has an entry only while it is shown. Places are
        // in screen coordinates, which makes a move of the whole dialog show up as well as a shift
        // inside it.
        for (QAbstractButton* button : dialog->content()->findChildren<QAbstractButton*>()) {
            if (button->isVisible())
                places[button->accessibleName()] = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        }
        return places;
    }

    // A tap at a point of the screen, on whatever is there now.
    void tapAt(QPoint global) {
        // childAt finds the widget under the point at this moment, so a key that has moved away is
        // missed, as a finger would miss it. A point over no child fails the check.
        QWidget* target = dialog->childAt(dialog->mapFromGlobal(global));
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(global));
    }

    // The read-out's text; its accessible name carries the same value.
    QString readOut() const {
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->objectName() != "value") continue;
            // An empty read-out must be announced as "Value", and one showing 12 as "Value: 12".
            EXPECT_EQ(label->accessibleName(), label->text().isEmpty() ? "Value" : "Value: " + label->text());
            return label->text();
        }
        return "<none>";
    }
    // The tests take the presence of Accept as the sign that the current text is acceptable.
    bool acceptShown() const { return findButton(dialog, "Accept") != nullptr; }

    // Accessible names of the panel's children and of the keypad's last row.
    QStringList panelOrder() const {
        // Follows the order of the content's layout, not positions on the screen. The read-out is
        // reported as "Value" whatever it holds, other labels by accessible name or else by text,
        // and the child laid out as a grid as "keypad".
        QStringList names;
        for (int i = 0; i < dialog->content()->layout()->count(); ++i) {
            QWidget* child = dialog->content()->layout()->itemAt(i)->widget();
            if (auto* label = qobject_cast<QLabel*>(child))
                names << (label->objectName() == "value" ? QStringLiteral("Value") : label->accessibleName().isEmpty() ? label->text() : label->accessibleName());
            else if (qobject_cast<QGridLayout*>(child->layout())) names << "keypad";
            else names << child->accessibleName();
        }
        return names;
    }
    QStringList lastKeypadRow() const {
        // The keypad is recognised by its grid layout among the direct children of the content.
        // Without one the list stays empty, so the caller's comparison fails instead of a null
        // pointer being used.
        QWidget* grid = nullptr;
        for (QWidget* child : dialog->content()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<QGridLayout*>(child->layout())) grid = child;
        }
        QStringList names;
        if (!grid) return names;
        auto* layout = static_cast<QGridLayout*>(grid->layout());
        // Row 3 is the fourth row, counted from zero; each of its three cells must hold a widget.
        for (int column = 0; column < 3; ++column) names << layout->itemAtPosition(3, column)->widget()->accessibleName();
        return names;
    }

    QWidget owner;
    // Set by open() to the dialog it has just brought up; null until then, and not deleted by the
    // fixture.
    ContentDialog* dialog = nullptr;
    // Texts handed to the notice callback, in order of arrival.
    QStringList notices;
};

// Walks through the lower and upper limit: "12" is under 14 and offers no Accept, and a further
// "0" makes 120, exactly the maximum, which counts as acceptable.
TEST_F(KeypadTest, AcceptsAValidValue) {
    auto task = open(wholeEntry());
    EXPECT_EQ(norv::test::titleOf(dialog), "Enter value");
    EXPECT_FALSE(acceptShown()) << "a required field starts empty";
    press({"1", "2"});
    EXPECT_EQ(readOut(), "12");
    EXPECT_FALSE(acceptShown()) << "below the minimum of 14";
    press({"0"});
    ASSERT_TRUE(acceptShown());
    press({"Accept"});
    EXPECT_EQ(QCoro::waitFor(task), std::optional<QString>("120"));
    EXPECT_TRUE(notices.isEmpty());
}

// Surplus keys must leave the text as it was, without a warning or a lost digit. Every expected
// text also has to be within its range, because the test goes on to accept it.
TEST_F(KeypadTest, DigitsBeyondTheLimitsAreDropped) {
    struct Case {
        const char* what;
        KeypadEntry entry;
        std::initializer_list<const char*> keys;
        const char* expected;
    };
    // In the decimal case the 4 is dropped as a fourth whole digit and the 6 as a third decimal.
    // The year passes through "191", "1919" and "198" to "1985", where the 7 no longer fits. The
    // price loses its eighth digit and ends exactly on its maximum.
    const Case cases[] = {
        {"whole", wholeEntry(), {"1", "1", "1", "1"}, "111"},
        {"year", yearEntry(), {"1", "9", "8", "5", "7"}, "1985"},
        {"decimal", decimalEntry(), {"1", "2", "3", "4", ".", "4", "5", "6"}, "123.45"},
        {"price", priceEntry(), {"1", "0", "0", "0", "0", "0", "0", "0"}, "1000000"},
        {"hours", hoursEntry(), {"1", "2", ".", "2", "5", "0"}, "12.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto task = open(c.entry);
        press(c.keys);
        EXPECT_EQ(readOut(), c.expected);
        EXPECT_TRUE(acceptShown());
        press({"Accept"});
        // Waiting here closes this case before the next one opens a dialog on the same owner.
        EXPECT_EQ(QCoro::waitFor(task), std::optional<QString>(c.expected));
    }
}

// A year opens at "19": two digits complete it, and a person who types the
// whole year gets that year.
TEST_F(KeypadTest, AYearTypedOverTheOfferedStart) {
    struct Case {
        KeypadEntry entry;
        std::initializer_list<const char*> keys;
        const char* expected;
        bool acceptable;
    };
    // Typing "951" after "19" goes "199", "1995" and then "951", as "19951" is too long; 951 is
    // under 1880 and so stays incomplete. "1" and "9" alone give "1919", because the digits still
    // fit behind the start. "1975" is already full, so its first digit begins a new year.
    const Case cases[] = {
        {yearEntry(), {"8", "5"}, "1985", true},
        {yearEntry(), {"1", "9", "8", "5"}, "1985", true},
        {yearEntry(), {"2", "0", "0", "5"}, "2005", true},
        {yearEntry(), {"1", "9"}, "1919", true},
        {yearEntry(), {"9", "5", "1"}, "951", false},
        {yearEntry("1975"), {"1", "9", "8", "0"}, "1980", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.text + " + " + std::to_string(c.keys.size()) + " keys");
        auto task = open(c.entry);
        press(c.keys);
        EXPECT_EQ(readOut(), c.expected);
        EXPECT_EQ(acceptShown(), c.acceptable);
        // A case without Accept is left through Back; otherwise the dialog would stay open and the
        // wait below would not end.
        press({c.acceptable ? "Accept" : "Back"});
        EXPECT_EQ(QCoro::waitFor(task), c.acceptable ? std::optional<QString>(c.expected) : std::nullopt);
    }
}

// A price opens with its two decimals ("0.00", "12.50"): the first digit
// starts the value afresh instead of being dropped.
TEST_F(KeypadTest, TheFirstDigitReplacesAFullStartingText) {
    for (const char* start : {"0.00", "12.50"}) {
        SCOPED_TRACE(start);
        auto task = open(priceEntry(start));
        EXPECT_EQ(readOut(), start);
        // Both starts already have two decimals, so the 4 stands alone. The other keys then extend
        // it as usual: "45", "45." and "45.5".
        press({"4", "5", ".", "5"});
        EXPECT_EQ(readOut(), "45.5");
        press({"Accept"});
        EXPECT_EQ(QCoro::waitFor(task), std::optional<QString>("45.5"));
    }
}

// The keys are where they were whatever the value: taps by position after
// Clear enter the digits under them, and Accept is in its place.
TEST_F(KeypadTest, KeysStayInPlaceAsTheValueChanges) {
    struct Case {
        const char* what;
        KeypadEntry entry;
        const char* first;
        const char* second;
    };
    // The two digits together must be acceptable, as the case ends with Accept: 45 lies between 14
    // and 120, and 24 is just within the hours' maximum of 24.00. The hours start empty, so that
    // dialog opens without Accept.
    const Case cases[] = {
        {"price", priceEntry("12.50"), "4", "5"},
        {"hours", hoursEntry(), "2", "4"},
        {"whole", wholeEntry("50"), "4", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString typed = QString::fromUtf8(c.first) + QString::fromUtf8(c.second);
        auto task = open(c.entry);
        // Positions mean something only once the dialog is on the screen.
        ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
        const QRect before = dialog->frameGeometry();
        const std::map<QString, QRect> places = placesOfKeys();
        // Checked first because places.at() throws for a name it does not have.
        ASSERT_TRUE(places.count("Clear") && places.count(c.first) && places.count(c.second));

        tapAt(places.at("Clear").center());
        // Lets a pending layout pass run, so that a dialog that shrinks or shifts after Clear is
        // caught by the comparison.
        QCoreApplication::processEvents();
        EXPECT_EQ(readOut(), "");
        EXPECT_EQ(dialog->frameGeometry(), before);
        tapAt(places.at(c.first).center());
        tapAt(places.at(c.second).center());
        QCoreApplication::processEvents();
        EXPECT_EQ(readOut(), typed);
        EXPECT_EQ(dialog->frameGeometry(), before) << "the dialog keeps its size and place";
        for (const auto& [name, place] : placesOfKeys()) {
            // Buttons that were not shown at the start have no earlier place to compare with, such
            // as Accept in the hours case.
            if (places.count(name)) {
                EXPECT_EQ(place, places.at(name)) << name.toStdString();
            }
        }
        ASSERT_TRUE(acceptShown());
        QAbstractButton* accept = findButton(dialog, "Accept");
        // Taken now because Accept may be missing from `places`. It is tapped below by this
        // position after it has gone and come back, so the task ends only if it returns to the
        // same spot.
        const QRect acceptPlace(accept->mapToGlobal(QPoint(0, 0)), accept->size());
        tapAt(places.at("Clear").center());
        QCoreApplication::processEvents();
        EXPECT_FALSE(acceptShown());
        EXPECT_EQ(dialog->frameGeometry(), before);
        tapAt(places.at(c.first).center());
        tapAt(places.at(c.second).center());
        tapAt(acceptPlace.center());
        EXPECT_EQ(QCoro::waitFor(task), std::optional<QString>(typed));
    }
}

TEST_F(KeypadTest, TheKeyboardTypesOnTheKeypad) {
    // Keys are sent to the dialog itself, not to a button. They follow the same rules as clicks:
    // the first digit replaces "0.00".
    auto task = open(priceEntry("0.00"));
    QTest::keyClicks(dialog, QStringLiteral("12.3"));
    EXPECT_EQ(readOut(), "12.3");
    QTest::keyClick(dialog, Qt::Key_Backspace);
    EXPECT_EQ(readOut(), "") << "Backspace is Clear";
    // A comma counts as the point, for keyboards whose decimal key types one.
    QTest::keyClicks(dialog, QStringLiteral("7,5"));
    EXPECT_EQ(readOut(), "7.5");
    QTest::keyClick(dialog, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(readOut(), "7.55");
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_EQ(QCoro::waitFor(task), std::optional<QString>("7.55"));

    // Enter does nothing while the value cannot be accepted; Esc is Back.
    auto left = open(wholeEntry());
    // 1 is below the minimum of 14, so Enter has nothing to accept.
    QTest::keyClicks(dialog, QStringLiteral("1"));
    QTest::keyClick(dialog, Qt::Key_Enter);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(QCoro::waitFor(left), std::nullopt);
}

TEST_F(KeypadTest, ValueOutOfRangeWarnsAndClears) {
    auto task = open(wholeEntry());
    // 121 is one above the maximum, so the third digit brings up the warning.
    press({"1", "2", "1"});
    EXPECT_EQ(readOut(), "121");
    EXPECT_FALSE(acceptShown());
    QAbstractButton* dismiss = nullptr;
    // The warning may appear only after the event loop has run, so its button is polled for and
    // kept by the lambda once found.
    ASSERT_TRUE(waitUntil([&] { return (dismiss = findButton(dialog, "Dismiss")) != nullptr; }));
    EXPECT_TRUE(dismiss->window()->findChild<QLabel*>() &&
                dismiss->window()->findChild<QLabel*>()->text() == "Value out of range");
    QTest::mouseClick(dismiss, Qt::LeftButton);
    // Closing the warning leaves an empty text, and the value can be typed again; 14 is the lowest
    // that is accepted.
    EXPECT_EQ(readOut(), "");
    press({"1", "4"});
    EXPECT_EQ(readOut(), "14");
    press({"Accept"});
    EXPECT_EQ(QCoro::waitFor(task), std::optional<QString>("14"));
}

// Back wins over a value that could have been accepted: 50 is discarded and the result is empty,
// not "50".
TEST_F(KeypadTest, BackGivesNoValue) {
    auto task = open(wholeEntry("50"));
    EXPECT_EQ(readOut(), "50");
    EXPECT_TRUE(acceptShown());
    press({"Back"});
    EXPECT_EQ(QCoro::waitFor(task), std::nullopt);
}

TEST_F(KeypadTest, LayoutsByWhereThePointSits) {
    {
        // With the point in the keypad, the point takes the middle of the last row and Clear moves
        // below the keys. The caption comes first.
        auto task = open(hoursEntry("8"));
        EXPECT_EQ(panelOrder(), QStringList({"Quarter hours", "Value", "keypad", "Clear", "Accept"}));
        EXPECT_EQ(lastKeypadRow(), QStringList({"0", ".", "Back"}));
        press({"Clear"});
        EXPECT_EQ(readOut(), "");
        press({"Back"});
        // The result does not matter here; the wait makes sure the dialog has ended before the
        // next block opens its own.
        QCoro::waitFor(task);
    }
    {
        auto task = open(decimalEntry());
        // Accept is listed although the empty value is not acceptable, because its place in the
        // layout stays reserved.
        EXPECT_EQ(panelOrder(), QStringList({"Value", "keypad", ".", "Accept"}));
        EXPECT_EQ(lastKeypadRow(), QStringList({"0", "Clear", "Back"}));
        press({".", "5"});
        EXPECT_EQ(readOut(), "0.5");
        press({"Back"});
        QCoro::waitFor(task);
    }
    {
        auto task = open(wholeEntry());
        // Without decimals there is no point key at all, and Clear stays in the last row.
        EXPECT_EQ(panelOrder(), QStringList({"Value", "keypad", "Accept"}));
        EXPECT_EQ(lastKeypadRow(), QStringList({"0", "Clear", "Back"}));
        press({"Back"});
        QCoro::waitFor(task);
    }
}

TEST_F(KeypadTest, PresenterThatDeclinesOrFails) {
    // A presenter that returns None without showing anything counts as no value, and is no reason
    // for a notice.
    auto declined = showNumericDialog(wholeEntry("50"), &owner,
                                      [](ContentDialog&) -> QCoro::Task<ContentDialogResult> { co_return ContentDialogResult::None; },
                                      [this](const QString& text) { notices << text; });
    EXPECT_EQ(QCoro::waitFor(declined), std::nullopt);
    EXPECT_TRUE(notices.isEmpty());

    auto platform = showNumericDialog(
        wholeEntry(), &owner,
        [](ContentDialog&) -> QCoro::Task<ContentDialogResult> {
            // The co_return after the throw is never reached, but it makes the lambda a coroutine,
            // so the exception travels in the task instead of leaving the call directly.
            throw std::system_error(std::make_error_code(std::errc::io_error), "show");
            co_return ContentDialogResult::None;
        },
        [this](const QString& text) { notices << text; });
    EXPECT_EQ(QCoro::waitFor(platform), std::nullopt);
    ASSERT_EQ(notices.size(), 1);
    // Only the beginning is compared, as the text after "show" comes from the standard library and
    // differs between platforms.
    EXPECT_TRUE(notices.front().startsWith("Numeric keypad unavailable: show")) << notices.front().toStdString();

    auto other = showNumericDialog(
        wholeEntry(), &owner,
        [](ContentDialog&) -> QCoro::Task<ContentDialogResult> {
            // Anything but a system_error is not turned into a notice; it must reach whoever
            // awaits the task.
            throw std::runtime_error("broken");
            co_return ContentDialogResult::None;
        },
        [this](const QString& text) { notices << text; });
    std::exception_ptr failure;
    // Awaits inside a coroutine so that the exception can be caught and handed out. The references
    // stay valid because waitFor finishes before `other` and `failure` go out of scope.
    auto probe = [](QCoro::Task<std::optional<QString>>& awaited, std::exception_ptr& out) -> QCoro::Task<> {
        try {
            co_await awaited;
        } catch (...) {
            out = std::current_exception();
        }
    };
    QCoro::waitFor(probe(other, failure));
    // ASSERT, because rethrowing a null exception_ptr is undefined.
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
    // Still the one notice from the system_error case above.
    EXPECT_EQ(notices.size(), 1);
}

}  // namespace
