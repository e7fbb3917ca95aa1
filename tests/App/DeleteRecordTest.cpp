#include "App/ui/HomeScreen.h"
#include "CurrentRecord.h"
#include "HomeFixture.h"
#include "Occupying.h"
#include "RecordSteps.h"

#include <QAbstractButton>
#include <QTest>

#include <optional>
#include <utility>
#include <vector>
#include <string>

namespace {

using norv::test::HomeTest;
using norv::test::openDialog;

class DeleteRecordTest : public HomeTest {
protected:
    std::string query(const std::string& sql) const { return norv::test::records(sql); }
    QString cardTitle() const { return labelText("mapLine"); }
    bool screenSays(const QString& text) const {
        for (auto* label : norv::test::contentPanel()->findChildren<QLabel*>()) {
            if (label->text() == text) return true;
        }
        return false;
    }
    // Clicks the card's trash button and answers the confirmation; returns
    // the confirmation's text.
    QString deleteShown(const QString& answer = "Confirm delete") {
        QTest::mouseClick(named("Delete record"), Qt::LeftButton);
        pole::ui::ContentDialog* dialog = norv::test::waitForDialog();
        if (!dialog) return "(no dialog)";
        QString text;
        for (auto* label : dialog->content()->findChildren<QLabel*>()) text += label->text();
        EXPECT_EQ(norv::test::titleOf(dialog), "Delete record?");
        EXPECT_TRUE(norv::test::pressDialogButton(answer));
        EXPECT_TRUE(norv::test::dialogsClosed());
        settle();
        return text;
    }
    std::string count() const { return query("SELECT count(*) FROM inspections"); }
    // NOTES of the current record, where the crew picks the brush: POLE's
    // NEXT leads there, the record check's notices dismissed; off POLE, the
    // current record's POLE opens by HEADER's CONTINUE (HOME's start button
    // would begin a new draft from a completed record).
    QAbstractButton* largerBrush() {
        if (!norv::test::showing<pole::DocumentationScreen>()) {
            if (!norv::test::showing<pole::PoleScreen>()) {
                EXPECT_TRUE(norv::test::goHome() && norv::test::headerFromHome() && norv::test::continueFromHeader())
                    << "POLE opens";
            }
            EXPECT_TRUE(norv::test::notesFromPole()) << "NOTES opens";
        }
        return named<QAbstractButton>("Larger Brush");
    }
    // Whether the brush chosen on NOTES of the current record is the larger one.
    bool largerBrushChosen() {
        QAbstractButton* toggle = largerBrush();
        EXPECT_NE(toggle, nullptr) << "NOTES offers the brush";
        return toggle && toggle->isChecked();
    }
    void chooseLargerBrush() {
        QAbstractButton* toggle = largerBrush();
        ASSERT_NE(toggle, nullptr);
        if (!toggle->isChecked()) QTest::mouseClick(toggle, Qt::LeftButton);
        ASSERT_TRUE(largerBrushChosen());
    }
    // Makes the record current as EDIT on its card does.
    void makeCurrent(std::int64_t id) { ASSERT_TRUE(norv::test::freshHome() && norv::test::openForEditing(id)); }
    norv::test::CurrentRecord current() { return norv::test::currentRecord(); }
};

TEST_F(DeleteRecordTest, TheCurrentRecordIsReplacedByDraftThenShownRecordThenDefault) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, bool>> others;  // older records: map number, completed
        const char* current;                               // map number of the new current record; "" for none
        const char* card;                                  // the card shown afterwards; "" for none
    };
    const Case cases[] = {
        {"the newest draft becomes current", {{"M-7", false}, {"M-8", false}, {"M-9", true}}, "M-8", "Map #: M-9"},
        {"the record shown next becomes current", {{"M-8", true}, {"M-9", true}}, "M-9", "Map #: M-9"},
        {"the only record: a new default record", {}, "", ""},
    };
    for (const Case& c : cases) {
        query("DELETE FROM inspections");
        for (const auto& [map, completed] : c.others) saved(map, completed);
        makeCurrent(saved("M-1", true).id);
        chooseLargerBrush();
        showHome();

        const QString text = deleteShown();
        EXPECT_TRUE(text.contains("remove P-M-1 from")) << c.name;
        EXPECT_EQ(cardTitle(), c.card) << c.name;
        const bool none = std::string(c.current).empty();
        if (none) {
            EXPECT_TRUE(screenSays("No inspection records.")) << c.name;
            EXPECT_EQ(count(), "0\n");
            // A new default record, never saved, which the record check
            // refuses on POLE: the brush is looked at on NOTES of the record
            // the crew opens next, as EDIT keeps it.
            const norv::test::CurrentRecord now = current();
            EXPECT_EQ(now.mapNumber, c.current) << c.name;
            EXPECT_EQ(now.id, 0) << c.name;
            makeCurrent(saved("M-2", true).id);
            EXPECT_FALSE(largerBrushChosen()) << c.name << ": the drawing went with the record";
            continue;
        }
        EXPECT_FALSE(largerBrushChosen()) << c.name << ": the drawing went with the record";
        const norv::test::CurrentRecord now = current();
        EXPECT_EQ(now.mapNumber, c.current) << c.name;
    }
}

TEST_F(DeleteRecordTest, ANonCurrentRecordLeavesTheCurrentOneAndShowsANeighbour) {
    const pole::Inspection oldest = saved("M-1", true);
    const pole::Inspection middle = saved("M-2", true);
    const pole::Inspection newest = saved("M-3", true);
    makeCurrent(oldest.id);
    chooseLargerBrush();

    showHome(middle.id);
    deleteShown();
    EXPECT_EQ(cardTitle(), "Map #: M-3") << "the next record";
    showHome(newest.id);
    deleteShown();
    EXPECT_EQ(cardTitle(), "Map #: M-1") << "no next record: the previous one";
    EXPECT_TRUE(largerBrushChosen()) << "the current record's drawing is kept";
    EXPECT_EQ(count(), "1\n");
    EXPECT_EQ(current().id, oldest.id);
}

TEST_F(DeleteRecordTest, ARecordWithoutPoleNumberIsNamedByItsId) {
    pole::Inspection record = saved("M-1", true);
    record.pole_number.clear();
    norv::test::openRecords()->saveInspection(record);
    makeCurrent(record.id);
    showHome();
    const QString text = deleteShown("Dismiss without continuing");
    EXPECT_EQ(text, QString("This action will permanently remove record #%1 from this device. This action is not "
                            "reversible. Are you sure?")
                        .arg(record.id));
    EXPECT_EQ(count(), "1\n");
}

TEST_F(DeleteRecordTest, ARecordDeletedBehindTheCardSendsTheUserHome) {
    const pole::Inspection kept = saved("M-1", true);
    const pole::Inspection gone = saved("M-2", true);
    makeCurrent(kept.id);
    showHome(gone.id);
    query("DELETE FROM inspections WHERE id = " + std::to_string(gone.id));

    QTest::mouseClick(named("Delete record"), Qt::LeftButton);
    ASSERT_TRUE(norv::test::pressDialogButton("Confirm delete"));
    pole::ui::ContentDialog* message = nullptr;
    ASSERT_TRUE(norv::test::waitUntil([&] {
        message = openDialog();
        return message && norv::test::titleOf(message) == "Record unavailable";
    }));
    auto* said = qobject_cast<QLabel*>(message->content());
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->text(), "The selected record no longer exists.");
    EXPECT_TRUE(norv::test::showing<pole::HomeScreen>());
    EXPECT_EQ(cardTitle(), "Map #: M-1") << "home with the current record";
    message->reject();
    ASSERT_TRUE(norv::test::dialogsClosed());
    EXPECT_EQ(current().id, kept.id);
}

TEST_F(DeleteRecordTest, NothingHappensWhileBusyOrWhileTheQuestionIsOpen) {
    const pole::Inspection record = saved("M-1", true);
    makeCurrent(record.id);
    {
        // Busy choosing a photo for the current record.
        const norv::test::ChoosingPhoto busy(fileChooser);
        showHome();
        QTest::mouseClick(named("Delete record"), Qt::LeftButton);
        settle();
        EXPECT_EQ(openDialog(), nullptr);
    }
    showHome();

    QTest::mouseClick(named("Delete record"), Qt::LeftButton);
    pole::ui::ContentDialog* first = norv::test::waitForDialog();
    ASSERT_NE(first, nullptr);
    // The button behind the question, pressed as by a stray signal: the
    // question is shown once.
    named("Delete record")->click();
    settle();
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        open += qobject_cast<pole::ui::ContentDialog*>(widget) && widget->isVisible();
    }
    EXPECT_EQ(open, 1);
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss without continuing"));
    EXPECT_TRUE(norv::test::dialogsClosed());
    EXPECT_EQ(count(), "1\n");
}

}  // namespace
