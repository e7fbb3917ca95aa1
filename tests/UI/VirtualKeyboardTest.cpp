/*
 * Drives the on-screen keyboard with real focus changes and mouse clicks and checks where its keys
 * type, when it shows or hides, and how it is laid out. The KeyboardTest fixture puts several
 * kinds of text box in an area the keyboard watches, plus one box outside it. Tests tap a box to
 * bring the keyboard up, press keys by their accessible names and read the boxes back. Two smaller
 * set-ups follow: bare keyboards with good and bad dismiss icons, and a long scrolling page on
 * which the tapped box has to stay in sight.
 */
#include "Configuration/Folders.h"
#include "KeyboardProbe.h"
#include "ScreenTest.h"
#include "UI/ui/VirtualKeyboard.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <utility>
#include <vector>

namespace {

using norv::test::keyboardUp;
using norv::test::ScreenTest;
using norv::test::waitUntil;
using pole::ui::VirtualKeyboard;

// A window with a watched area of text boxes above the keyboard.
class KeyboardTest : public ScreenTest {
protected:
    // The layouts hand every widget to `window`, so the raw pointers live as long as the fixture's
    // window and are not deleted here.
    KeyboardTest() {
        auto* layout = new QVBoxLayout(&window);
        area = new QWidget;
        auto* fields = new QVBoxLayout(area);
        first = new QLineEdit;
        second = new QLineEdit;
        limited = new QLineEdit;
        limited->setMaxLength(5);
        readOnly = new QLineEdit;
        readOnly->setReadOnly(true);
        password = new QLineEdit;
        password->setEchoMode(QLineEdit::Password);
        notes = new QPlainTextEdit;
        blank = new QLabel(QStringLiteral("Nothing to type here"));
        blank->setMinimumHeight(40);
        for (QWidget* each : std::initializer_list<QWidget*>{first, second, limited, readOnly, password, notes, blank}) {
            fields->addWidget(each);
        }
        layout->addWidget(area);
        outside = new QLineEdit;
        layout->addWidget(outside);
        keyboard = new VirtualKeyboard(pole::assetsDirectory() / "keyboard-dismiss.svg");
        layout->addWidget(keyboard->root());
        // Only `area` is watched; `outside` sits in the same window but beyond it, so focus there
        // is not followed.
        keyboard->watch(area);
        window.resize(480, 900);
        window.show();
        window.activateWindow();
        // Qt gives the keyboard focus only within the active window, so without this wait
        // setFocus() might have no effect in the tests.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Activation focused the first box; start from a hidden keyboard.
        keyboard->hide();
    }

    // Looks a key up by accessible name, since its text may differ: the key named "&" has the text
    // "&&". Names follow the mode, so "p" can be found only with Shift up and "4" only in symbols
    // mode.
    QPushButton* key(const QString& name) const {
        for (QPushButton* button : keyboard->root()->findChildren<QPushButton*>()) {
            if (button->accessibleName() == name) return button;
        }
        ADD_FAILURE() << "no key " << name.toStdString();
        return nullptr;
    }

    // The caption of the first letter key: "Q" with Shift down, "q" with it
    // up, "1" in symbols mode.
    QString firstKey() const {
        // Visibility is not checked, so this answers for a hidden keyboard too. An empty string
        // means that none of the three captions was found.
        for (QPushButton* button : keyboard->root()->findChildren<QPushButton*>()) {
            const QString caption = button->text();
            if (caption == "Q" || caption == "q" || caption == "1") return caption;
        }
        return {};
    }

    // The box a key types into (nullptr for none): a space is typed and
    // taken back.
    QWidget* typingTarget() {
        // Finds the target by its effect: the texts of all boxes are compared before and after a
        // space. This also covers boxes that should not be typed into, and works while the
        // keyboard is hidden, because click() does not need a visible button.
        const std::vector<QWidget*> boxes = {first, second, limited, readOnly, password, notes, outside};
        const auto texts = [&] {
            std::vector<QString> all;
            for (QWidget* box : boxes) {
                auto* line = qobject_cast<QLineEdit*>(box);
                // The cast relies on every box that is not a QLineEdit being a QPlainTextEdit; a
                // new kind of box needs its own branch.
                all.push_back(line ? line->text() : static_cast<QPlainTextEdit*>(box)->toPlainText());
            }
            return all;
        };
        const std::vector<QString> before = texts();
        key("SPACE")->click();
        const std::vector<QString> after = texts();
        QWidget* typed = nullptr;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (after[i] != before[i]) typed = boxes[i];
        }
        // Backspace is pressed only if a space arrived. Had two boxes received one, a single
        // Backspace would leave the other changed and the comparison below would fail.
        if (typed) key("Backspace")->click();
        EXPECT_EQ(texts(), before) << "the typed space was taken back";
        return typed;
    }

    // Taps near the top left corner, which in a text box can also move the cursor towards the
    // start of the text.
    void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5)); }
    // Looks each name up just before its tap, because a mode key earlier in the list changes the
    // names of those after it.
    void type(std::initializer_list<const char*> names) {
        for (const char* name : names) tap(key(QString::fromUtf8(name)));
    }

    QWidget window;
    QWidget* area;
    QLineEdit* first;
    QLineEdit* second;
    QLineEdit* limited;
    QLineEdit* readOnly;
    QLineEdit* password;
    QPlainTextEdit* notes;
    QLabel* blank;
    QLineEdit* outside;  // not watched
    VirtualKeyboard* keyboard;
};

TEST_F(KeyboardTest, TappingATextBoxShowsUpperCaseAndKeysTypeIntoIt) {
    EXPECT_FALSE(keyboardUp(*keyboard));
    tap(first);
    ASSERT_TRUE(keyboardUp(*keyboard));
    EXPECT_EQ(typingTarget(), first);
    EXPECT_EQ(firstKey(), "Q");
    EXPECT_EQ(key("Q")->text(), "Q");

    type({"H", "I", "Shift", "p", "o", "l", "e", "SPACE", "123", "4", "&", "\u2126", "Backspace", "ABC", "x"});
    EXPECT_EQ(first->text(), QString::fromUtf8("HIpole 4&x"));
    EXPECT_EQ(first->cursorPosition(), first->text().size());
    // Keys never take the focus or hide the keyboard; Shift stays down while typing.
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_TRUE(keyboardUp(*keyboard));
    EXPECT_EQ(firstKey(), "q");
}

TEST_F(KeyboardTest, SymbolsModeRelabelsAndDisablesShift) {
    tap(first);
    tap(key("123"));
    EXPECT_EQ(firstKey(), "1");
    EXPECT_EQ(key("1")->text(), "1");
    EXPECT_EQ(key("&")->text(), "&&");  // shown as "&", not a mnemonic
    EXPECT_EQ(key("\u00BA")->accessibleName(), QString::fromUtf8("º"));
    // Shift has no meaning for symbols, so it is both disabled and blank until letters return.
    EXPECT_FALSE(key("Shift")->isEnabled());
    EXPECT_TRUE(key("Shift")->text().isEmpty());
    EXPECT_EQ(key("ABC")->text(), "ABC");

    // Tapping another box starts again in upper-case letters.
    tap(second);
    EXPECT_EQ(typingTarget(), second);
    EXPECT_NE(firstKey(), "1");
    EXPECT_EQ(firstKey(), "Q");
    EXPECT_TRUE(key("Shift")->isEnabled());
}

TEST_F(KeyboardTest, FocusReturningToTheSameBoxKeepsTheMode) {
    tap(first);
    // Releasing Shift gives a state that differs from a fresh start. Otherwise "Q" after the focus
    // comes back would not tell whether the mode was kept or reset.
    tap(key("Shift"));
    outside->setFocus();  // outside the watched area: not followed
    EXPECT_TRUE(keyboardUp(*keyboard));
    // Focus is moved by code here, without a tap, so the keyboard has to react to the focus change
    // itself.
    first->setFocus();
    EXPECT_EQ(firstKey(), "q");
    // Focus reaching another box starts again in upper case.
    second->setFocus();
    EXPECT_EQ(firstKey(), "Q");
    EXPECT_EQ(typingTarget(), second);
}

TEST_F(KeyboardTest, TouchingAnythingElseHidesIt) {
    tap(first);
    ASSERT_TRUE(keyboardUp(*keyboard));
    tap(blank);
    EXPECT_FALSE(keyboardUp(*keyboard));
    // Hiding also drops the target: keys pressed now reach no box.
    EXPECT_EQ(typingTarget(), nullptr);

    for (QWidget* notTypable : std::initializer_list<QWidget*>{readOnly, password}) {
        // The keyboard is brought up again for each box, so that its disappearance can only come
        // from the tap that follows.
        tap(first);
        ASSERT_TRUE(keyboardUp(*keyboard));
        tap(notTypable);
        EXPECT_FALSE(keyboardUp(*keyboard)) << notTypable->metaObject()->className();
    }

    tap(first);
    tap(key("Dismiss keyboard"));
    EXPECT_FALSE(keyboardUp(*keyboard));
}

TEST_F(KeyboardTest, KeysDoNothingForAReadOnlyOrDisabledTarget) {
    first->setText("ab");
    tap(first);
    // The box becomes read-only after the keyboard has taken it as its target, so the state must
    // be looked at when a key is pressed, not only when the box is tapped.
    first->setReadOnly(true);
    tap(key("C"));
    EXPECT_EQ(first->text(), "ab");
    // Made writable again so that only the disabled state can be what stops the second key.
    first->setReadOnly(false);
    first->setEnabled(false);
    tap(key("C"));
    EXPECT_EQ(first->text(), "ab");
}

TEST_F(KeyboardTest, WhileSwitchedOffATextBoxHidesIt) {
    tap(first);
    // What is checked is not the moment of switching off but the next text box reached, first by
    // focus and then by a tap; neither may leave the keyboard up.
    keyboard->setEnabled(false);
    second->setFocus();
    EXPECT_FALSE(keyboardUp(*keyboard));
    tap(first);
    EXPECT_FALSE(keyboardUp(*keyboard));
}

TEST_F(KeyboardTest, MaximumLengthAndMultiLineBoxes) {
    limited->setText("abc");
    tap(limited);
    // The tap may have put the cursor elsewhere; the letters are meant to follow "abc". With a
    // limit of five, D and E fit and F is refused.
    limited->setCursorPosition(3);
    type({"D", "E", "F"});
    EXPECT_EQ(limited->text(), "abcDE");

    tap(notes);
    ASSERT_EQ(typingTarget(), notes);
    // The emoji takes two UTF-16 units in a QString. One Backspace must remove both; removing one
    // would leave half a character behind the "x".
    notes->setPlainText(QString::fromUtf8("line\nx\U0001F600"));
    // setPlainText puts the cursor at the start, where Backspace would have nothing to delete.
    notes->moveCursor(QTextCursor::End);
    type({"Backspace"});
    EXPECT_EQ(notes->toPlainText(), "line\nx");
    type({"Y"});
    EXPECT_EQ(notes->toPlainText(), "line\nxY");
}

TEST_F(KeyboardTest, RowsSitOnTwentyColumnsWithRowTwoHalfAKeyIn) {
    tap(first);
    // The keys have no useful geometry until the layout has run.
    waitUntil([&] { return key("A")->width() > 0; });
    const int q = key("Q")->geometry().center().x();
    const int w = key("W")->geometry().center().x();
    const int a = key("A")->geometry().center().x();
    // The centre of A lies strictly between those of Q and W, which is what shifts the second row
    // against the first.
    EXPECT_GT(a, q);
    EXPECT_LT(a, w);
    EXPECT_EQ(key("Q")->height() - 6, 44);  // 44 high inside a 3 + 3 margin
    EXPECT_GT(key("SPACE")->width(), 5 * key("Q")->width());
    // A key that took the focus would pull it away from the box being typed into.
    EXPECT_EQ(key("Q")->focusPolicy(), Qt::NoFocus);
}

// The dismiss key shows a picture, and no longer its glyph.
bool showsDismissIcon(const VirtualKeyboard& keyboard) {
    for (const QPushButton* button : keyboard.root()->findChildren<QPushButton*>()) {
        if (button->accessibleName() != QStringLiteral("Dismiss keyboard")) continue;
        bool picture = false;
        bool glyph = false;
        for (const QLabel* shown : button->findChildren<QLabel*>()) {
            // isVisibleTo asks whether the label would show if the root did, so this works for
            // keyboards whose root is never shown.
            if (!shown->isVisibleTo(keyboard.root())) continue;
            // The key may hold several labels; the result is true only if at least one shown label
            // has a picture and none has text.
            picture = picture || !shown->pixmap().isNull();
            glyph = glyph || !shown->text().isEmpty();
        }
        return picture && !glyph;
    }
    ADD_FAILURE() << "no dismiss key";
    return false;
}

TEST(VirtualKeyboardIcon, DismissIconReplacesTheGlyphOnlyWhenItLoads) {
    norv::test::TempDir dir;
    // An unfinished tag that cannot be parsed, so this file exists but gives no picture, unlike
    // the missing one.
    norv::test::writeFile(dir.path() / "broken.svg", "<svg");
    // Each keyboard belongs to its root.
    auto* shipped = new VirtualKeyboard(pole::assetsDirectory() / "keyboard-dismiss.svg");
    auto* missing = new VirtualKeyboard(dir.path() / "missing.svg");
    auto* broken = new VirtualKeyboard(dir.path() / "broken.svg");
    // Deleting the roots at the end of the test takes the keyboards along. They go before `dir`,
    // which was declared earlier.
    const std::unique_ptr<QWidget> roots[] = {std::unique_ptr<QWidget>(shipped->root()),
                                              std::unique_ptr<QWidget>(missing->root()),
                                              std::unique_ptr<QWidget>(broken->root())};
    EXPECT_FALSE(showsDismissIcon(*shipped)) << "loaded once the event loop runs";
    // The three load in one pass of the event loop: once the shipped icon is
    // in, the others have had their chance.
    ASSERT_TRUE(norv::test::waitUntil([&] { return showsDismissIcon(*shipped); }));
    // These two checks mean something only after the wait above; before it no keyboard had its
    // icon.
    EXPECT_FALSE(showsDismissIcon(*missing));
    EXPECT_FALSE(showsDismissIcon(*broken));
}

// A page of text boxes above the keyboard, in a window of a phone's height.
struct ScrolledBoxes {
    QWidget window;
    QScrollArea* area = new QScrollArea;
    std::vector<QLineEdit*> boxes;
    VirtualKeyboard* keyboard = new VirtualKeyboard(pole::assetsDirectory() / "keyboard-dismiss.svg");

    ScrolledBoxes() {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        // Thirty boxes of at least 48 pixels need 1440, about twice the window's height, so the
        // page scrolls even without the keyboard.
        for (int i = 0; i < 30; ++i) {
            boxes.push_back(new QLineEdit);
            boxes.back()->setMinimumHeight(48);
            column->addWidget(boxes.back());
        }
        area->setWidgetResizable(true);
        area->setWidget(page);
        layout->addWidget(area);
        layout->addWidget(keyboard->root());
        keyboard->watch(area);
        window.resize(390, 700);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Starts hidden, with the layout settled, so that the viewport is measured at its full
        // height.
        keyboard->hide();
        QCoreApplication::processEvents();
    }
    int offset() const { return area->verticalScrollBar()->value(); }
    // Where the box lies in the viewport, top and bottom.
    std::pair<int, int> inViewport(const QLineEdit* box) const {
        // The top is negative for a box scrolled out above, and the bottom is the first row past
        // the box, so a box flush with the lower edge has a bottom equal to the viewport's height.
        const int top = box->mapTo(area->viewport(), QPoint(0, 0)).y();
        return {top, top + box->height()};
    }
};

// The keyboard coming up under a tapped box keeps the box in sight, moving
// the page by the least amount; a box it does not cover moves nothing.
TEST(VirtualKeyboardPage, TheTappedBoxStaysInSightAndThePageMovesNoMoreThanThat) {
    struct Case {
        const char* what;
        int fromViewportTop;  // where the box is before the tap; negative: from the bottom
        bool pageMoves;
    };
    for (const Case& c : {Case{"near the top", 6, false}, Case{"near the bottom", -60, true}}) {
        SCOPED_TRACE(c.what);
        ScrolledBoxes page;
        // A box from the middle of the page has enough boxes on both sides to be scrolled near
        // either edge.
        QLineEdit* box = page.boxes[14];
        const int viewport = page.area->viewport()->height();
        // A negative value leaves that much room below the box: in a viewport 700 high, -60 and a
        // box 48 high give a top of 592.
        const int wanted = c.fromViewportTop >= 0 ? c.fromViewportTop : viewport + c.fromViewportTop - box->height();
        // Scrolls by the distance between where the box is and where it should be: at offset 0
        // with its top at 800 and 592 wanted, the new offset is 208.
        page.area->verticalScrollBar()->setValue(page.offset() + page.inViewport(box).first - wanted);
        // The scroll bar clamps values beyond its range, which would leave the box elsewhere and
        // spoil the case.
        ASSERT_EQ(page.inViewport(box).first, wanted);
        const int before = page.offset();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(keyboardUp(*page.keyboard));
        // The viewport shrinks only when the layout makes room for the keyboard; measured earlier,
        // the box would seem to be in sight in any case.
        ASSERT_TRUE(waitUntil([&] { return page.area->viewport()->height() < viewport; })) << "the keyboard takes room";
        QCoreApplication::processEvents();
        const auto [top, bottom] = page.inViewport(box);
        EXPECT_GE(top, 0);
        EXPECT_LE(bottom, page.area->viewport()->height()) << "the box is under the keyboard";
        if (c.pageMoves) {
            // Resting exactly on the lower edge shows the least move: less would leave the box
            // partly covered, and more would scroll the page without need.
            EXPECT_EQ(bottom, page.area->viewport()->height()) << "moved further than the keyboard needs";
        } else {
            EXPECT_EQ(page.offset(), before);
        }
    }
}

}  // namespace
