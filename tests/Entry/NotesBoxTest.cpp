/*
 * Checks that the notes box keeps its text within a limit, counted in UTF-16 units, whether the
 * text is typed, pasted or set by code. `make` builds the box and has to run before `type` or
 * `paste`, since `box` is null until then. The tests compare the text in the box with the list of
 * changes it reported.
 */
#include "Entry/ui/NotesBox.h"
#include "UI/ui/Widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A COMMENTS box in a panel that records every reported change.
struct NotesBoxTest : ::testing::Test {
    std::unique_ptr<QWidget> panel{pole::ui::stackPanel(4)};
    QStringList reported;
    pole::ui::NotesBox* box = nullptr;

    void make(const QString& value, int limit = 10) {
        box = pole::ui::notesBox(panel.get(), QStringLiteral("COMMENTS"), value, limit,
                                 [this](const QString& text) { reported << text; });
        box->setFocus();
        // Typed text goes in at the cursor, so typing continues after the initial value.
        box->moveCursor(QTextCursor::End);
    }
    void type(const QString& text) {
        for (const QChar c : text) {
            // The key code is 0, so the event's text alone says what to insert.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
    }
    void paste(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        box->paste();
    }
};

TEST_F(NotesBoxTest, TypingPastTheLimitAddsNothing) {
    make(QStringLiteral("12345678"));
    EXPECT_TRUE(reported.isEmpty());  // the initial text reports nothing
    EXPECT_EQ(box->accessibleName(), "COMMENTS");
    type(QStringLiteral("abcd"));
    EXPECT_EQ(box->text(), "12345678ab");
    // Eight units are there already, so "a" and "b" fill the ten; "c" and "d" are dropped without
    // a report.
    EXPECT_EQ(reported, (QStringList{"12345678a", "12345678ab"}));
}

TEST_F(NotesBoxTest, PasteKeepsWhatFitsAndNeverHalfASurrogatePair) {
    struct Case {
        QString before;
        int cursor;
        QString pasted;
        QString after;
    };
    const QString face = QString::fromUtf16(u"\U0001F600");  // two UTF-16 units
    const Case cases[] = {
        {"1234", 4, "abcdefghij", "1234abcdef"},
        {"1234", 2, "abcdefghij", "12abcdef34"},        // the cut is at the end of the pasted text
        {"12345678", 8, "x" + face, "12345678x"},        // the pair would not fit whole
        {"1234567", 7, face + "zz", "1234567" + face + "z"},
        {"", 0, "line\none\ntwo", "line\none\nt"},      // line breaks count one unit each
    };
    for (const Case& c : cases) {
        panel = std::unique_ptr<QWidget>(pole::ui::stackPanel(4));
        reported.clear();
        make(c.before);
        // `make` leaves the cursor at the end; the second case needs it after "12", with "34"
        // behind it.
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(c.cursor);
        box->setTextCursor(cursor);
        paste(c.pasted);
        EXPECT_EQ(box->text(), c.after) << c.before.toStdString() << " + " << c.pasted.toStdString();
        ASSERT_FALSE(reported.isEmpty());
        EXPECT_EQ(reported.last(), c.after);
        // Any report on the way to the final text has to respect the limit too.
        for (const QString& text : reported) EXPECT_LE(text.size(), 10);
    }
}

TEST_F(NotesBoxTest, SetTextReportsAndKeepsTheCursorAtTheEnd) {
    make(QString(), 255);
    box->setText(QStringLiteral("WP DK"));
    EXPECT_EQ(reported, QStringList{"WP DK"});
    EXPECT_EQ(box->textCursor().position(), 5);
}

}  // namespace
