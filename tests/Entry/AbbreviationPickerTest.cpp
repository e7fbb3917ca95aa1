/*
 * Clicks entries of an abbreviation picker and checks what reaches the notes box it is attached
 * to. A pick goes through the box, which applies its 255 character limit and calls the save
 * callback, so the tests compare the box's text, the saved texts and the picker's message.
 */
#include "Entry/ui/AbbreviationPicker.h"
#include "Entry/ui/NotesBox.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The picker over a COMMENTS box that records what it saves.
struct AbbreviationPickerTest : ::testing::Test {
    std::unique_ptr<QWidget> panel{pole::ui::stackPanel(4)};
    QStringList saved;
    pole::ui::NotesBox* box = nullptr;
    // Declared after the panel so that it is destroyed before the box it points to.
    std::unique_ptr<QWidget> picker;

    void make(const QString& comments) {
        box = pole::ui::notesBox(panel.get(), QStringLiteral("COMMENTS"), comments, 255,
                                 [this](const QString& text) { saved << text; });
        picker.reset(pole::ui::abbreviationPicker({{"WP", "Woodpecker holes"}, {"DECAY1", "Top decay"}}, box, 600));
    }
    // Entries are found by accessible name, the code and its meaning joined by a space; a name
    // that matches none fails the test.
    void pick(const QString& name) {
        for (auto* button : picker->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == name) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << name.toStdString();
    }
    QString message() const { return picker->findChild<QLabel*>("abbreviationMessage")->text(); }
};

TEST_F(AbbreviationPickerTest, PicksAppendCodesAndSaveThroughTheBox) {
    make(QString());
    pick("WP Woodpecker holes");
    pick("DECAY1 Top decay");
    EXPECT_EQ(box->text(), "WP DECAY1");
    EXPECT_EQ(saved, (QStringList{"WP", "WP DECAY1"}));
    EXPECT_LE(picker->maximumHeight(), 450);
}

TEST_F(AbbreviationPickerTest, LineBreaksBecomeSpacesOnTheFirstPick) {
    make(QStringLiteral("two\nlines"));
    pick("WP Woodpecker holes");
    EXPECT_EQ(box->text(), "two lines WP");
}

TEST_F(AbbreviationPickerTest, RefusedPickShowsTheReasonAndKeepsTheBox) {
    // 250 characters plus a space and DECAY1 make 257, over the limit; with WP they make 253,
    // which fits.
    const QString full(250, QLatin1Char('a'));
    make(full);
    pick("DECAY1 Top decay");
    EXPECT_EQ(box->text(), full);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(message(), "Notes cannot exceed 255 characters");
    // A pick that fits clears the message.
    pick("WP Woodpecker holes");
    EXPECT_EQ(box->text(), full + " WP");
    EXPECT_EQ(message(), "");
}

}  // namespace
