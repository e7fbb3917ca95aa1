#include "App/ui/TabletScreen.h"
#include "App/ui/TimesheetScreen.h"
#include "AppOutside.h"
#include "Configuration/Folders.h"
#include "HomeFixture.h"
#include "OutsideSteps.h"
#include "OwnTablet.h"
#include "TabletLaunch.h"
#include "TabletPage.h"
#include "TitledDialog.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;
using norv::test::openDialog;
using norv::test::press;
using norv::test::waitUntil;
using norv::test::editingRecord;
using norv::test::pageWidgets;
using norv::test::selectedRecord;

// What the tests do on the tablet form, in the window shown.
struct FormSteps {
    // The form cell or control with this accessible name, once it is shown.
    static QAbstractButton* control(const QString& name) {
        QAbstractButton* found = nullptr;
        waitUntil([&] {
            found = norv::test::pageNamed(name);
            return found && found->isVisible();
        });
        return found;
    }
    static bool tap(const QString& name) {
        QAbstractButton* button = control(name);
        if (!button) return false;
        button->click();
        return true;
    }
    // The open inline editor of the field with this caption.
    static QLineEdit* editor(const QString& caption) {
        QLineEdit* found = nullptr;
        waitUntil([&] {
            for (auto* box : pageWidgets<QLineEdit>()) {
                if (box->accessibleName() == caption && box->isVisible()) found = box;
            }
            return found != nullptr;
        });
        return found;
    }
    static QString dialogTitle() {
        pole::ui::ContentDialog* dialog = norv::test::waitForDialog();
        return dialog ? norv::test::titleOf(dialog) : QString();
    }
    static QString dialogText() {
        pole::ui::ContentDialog* dialog = norv::test::waitForDialog();
        auto* text = dialog ? qobject_cast<QLabel*>(dialog->content()) : nullptr;
        return text ? text->text() : QString();
    }
    // Answers the open dialog and waits until the presenter has let it go
    // (and so deleted it) or shows the next one.
    static bool pressDialogButton(const QString& name) {
        QPointer<pole::ui::ContentDialog> pressed = norv::test::waitForDialog();
        if (!norv::test::pressDialogButton(name)) return false;
        return waitUntil([&] {
            pole::ui::ContentDialog* now = openDialog();
            return now ? now != pressed.data() : pressed.isNull();
        });
    }
    // Waits until no dialog shows and the presenter has let the last go:
    // none is left to delete.
    static bool dialogsClosed() {
        return waitUntil([] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::none_of(windows.begin(), windows.end(), [](QWidget* window) {
                return qobject_cast<pole::ui::ContentDialog*>(window) != nullptr;
            });
        });
    }
    static QString statusLine() {
        QWidget* panel = norv::test::contentPanel();
        auto* label = panel ? panel->findChild<QLabel*>("tabletStatus") : nullptr;
        return label ? label->text() : QString();
    }
    // One value of the database, read by the sqlite3 program.
    static std::string value(const std::string& sql) {
        std::string text = norv::test::sqlite(pole::dataDirectory() / "inspections.sqlite3", sql);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    static std::string column(std::int64_t id, const std::string& name) {
        return value("SELECT " + name + " FROM inspections WHERE id=" + std::to_string(id));
    }
    static QString poleCell(const pole::Inspection& record) {
        return QString::fromStdString("pole " + record.pole_number + " record " + std::to_string(record.id));
    }
};

// The tablet layout at tablet size, on an open database.
class WorkspaceTest : public norv::test::TabletLaunchTest, public FormSteps {
protected:
    WorkspaceTest() {
        norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.customer = "Brookfield Power"; });
        resizeWindow(QSize(1280, 800));
    }

    // Shows the tablet screen with the records saved so far.
    void openTablet() { showTablet(); }

    // A saved record with a whole township, range and section, so the
    // cadastral check applies (and, with no boundaries installed, warns).
    pole::Inspection withPlss(const std::string& mapNumber) {
        norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.checkGpsCadastral = true; });
        pole::Inspection record = saved(mapNumber, false);
        record.header.township = 3;
        record.header.range_number = 4;
        record.header.section = 5;
        return record;
    }
    // A one-pixel PNG in the data folder's media folder.
    std::string mediaPng() {
        const fs::path file = pole::dataDirectory() / "media" / "old" / "photo.png";
        fs::create_directories(file.parent_path());
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(QString::fromStdString(file.string()), "PNG");
        return file.string();
    }
    // An image of one colour, encoded in the given format.
    static pole::Photo photo(Qt::GlobalColor colour, const char* format, const std::string& mime) {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return {mime, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
    }
    static std::string hex(const std::vector<std::uint8_t>& bytes) {
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
            .toHex()
            .toUpper()
            .toStdString();
    }
    // The record's three photo slots as the sqlite3 program reads them.
    std::string photoColumns(std::int64_t id) {
        return column(id, "quote(image_1_mime)||':'||hex(image_1_data)||'|'||quote(image_2_mime)||':'||"
                          "hex(image_2_data)||'|'||quote(image_3_mime)||':'||hex(image_3_data)");
    }
    static std::string slotColumns(const std::vector<std::pair<std::string, std::string>>& mimeAndHex) {
        std::string text;
        for (const auto& [mime, data] : mimeAndHex)
            text += (text.empty() ? "" : "|") + (mime.empty() ? "NULL" : "'" + mime + "'") + ":" + data;
        return text;
    }
};

TEST_F(WorkspaceTest, NewRecordIsDraftedWhileTypingAndDiscardRestoresIt) {
    openTablet();
    EXPECT_EQ(statusLine(), "Select a row to edit, or the next empty pole number to begin.");
    EXPECT_EQ(selectedRecord(), 0) << "nothing selected, nothing open";
    ASSERT_TRUE(tap("new + record 0"));
    QLineEdit* pole = editor("Pole #");
    ASSERT_NE(pole, nullptr) << "a new record opens with its pole number";
    ASSERT_TRUE(editingRecord());
    const std::int64_t id = selectedRecord();
    EXPECT_EQ(value("SELECT count(*)||status FROM inspections"), "1Draft");

    QTest::keyClicks(pole, "P-17");
    EXPECT_EQ(column(id, "pole_number"), "") << "typing alone waits for a pause";
    EXPECT_TRUE(waitUntil([&] { return column(id, "pole_number") == "P-17"; }, 3000))
        << "the pause writes the draft " << statusLine().toStdString();
    EXPECT_EQ(column(id, "customer"), "Brookfield Power") << "the first record takes the Customer setting";
    EXPECT_NE(named("Estimated?"), nullptr);
    EXPECT_EQ(named("Previous page"), nullptr) << "no paging while a record is open";

    ASSERT_TRUE(tap("Cancel Edit"));
    EXPECT_EQ(dialogTitle(), "Discard changes?");
    ASSERT_TRUE(pressDialogButton("Stay"));
    EXPECT_TRUE(editingRecord());
    // Return where the question opens is Stay, the safe answer, not Discard.
    ASSERT_TRUE(tap("Cancel Edit"));
    QPointer<pole::ui::ContentDialog> asked = norv::test::waitForDialog();
    ASSERT_NE(asked.data(), nullptr);
    EXPECT_EQ(asked->focusWidget(), asked->closeButton());
    EXPECT_TRUE(asked->closeButton()->isDefault());
    QTest::keyClick(asked->focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !asked; })) << "answered and gone";
    EXPECT_TRUE(editingRecord());
    EXPECT_EQ(column(id, "pole_number"), "P-17");
    ASSERT_TRUE(tap("Cancel Edit"));
    EXPECT_EQ(dialogTitle(), "Discard changes?");
    ASSERT_TRUE(pressDialogButton("Discard"));
    EXPECT_TRUE(waitUntil([&] { return !editingRecord(); }));
    EXPECT_EQ(value("SELECT count(*) FROM inspections"), "0") << "a discarded new record leaves nothing";
    EXPECT_EQ(selectedRecord(), 0) << "the selection before it is back";

    // A draft the crew left open is resumed by the next new tap, and
    // discarding it puts it back as it was opened.
    ASSERT_TRUE(tap("new + record 0"));
    pole = editor("Pole #");
    ASSERT_NE(pole, nullptr);
    const std::int64_t left = selectedRecord();
    QTest::keyClicks(pole, "P-18");
    ASSERT_TRUE(waitUntil([&] { return column(left, "pole_number") == "P-18"; }, 3000));
    releaseTabletPage();  // the program ends with it open
    openTablet();
    ASSERT_TRUE(tap("new + record 0"));
    pole = editor("Pole #");
    ASSERT_NE(pole, nullptr);
    EXPECT_EQ(selectedRecord(), left);
    QTest::keyClicks(pole, "9");
    ASSERT_TRUE(waitUntil([&] { return column(left, "pole_number") == "P-189"; }, 3000));
    ASSERT_TRUE(tap("Cancel Edit"));
    ASSERT_TRUE(pressDialogButton("Discard"));
    EXPECT_TRUE(waitUntil([&] { return !editingRecord(); }));
    EXPECT_EQ(value("SELECT count(*)||pole_number||status FROM inspections"), "1P-18Draft");
}

// A new record refused by SAVE RECORD and discarded leaves no row behind:
// the next new record takes the next row, and its drawings go with it.
TEST_F(WorkspaceTest, DiscardingANewRecordLeavesNothingBehind) {
    const pole::Inspection first = saved("M-10", true);
    openTablet();
    // Opened and discarded unchanged, the row stays selected.
    ASSERT_TRUE(tap(poleCell(first)));
    ASSERT_TRUE(pressDialogButton("YES"));
    ASSERT_TRUE(waitUntil([&] { return editingRecord(); }));
    ASSERT_TRUE(tap("Cancel Edit"));
    ASSERT_TRUE(pressDialogButton("Discard"));
    ASSERT_TRUE(waitUntil([&] { return !editingRecord() && selectedRecord() == first.id; }));

    ASSERT_TRUE(tap("new + record 0"));
    ASSERT_TRUE(waitUntil([&] { return editingRecord(); }));
    const std::int64_t id = selectedRecord();
    ASSERT_NE(id, first.id);
    // A stroke in the drawing dialog, drafted with its bitmap.
    const QString opened = statusLine();
    ASSERT_TRUE(tap(QStringLiteral("diagram  record %1").arg(id)));
    QWidget* canvas = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        if (QWidget* dialog = openDialog())
            for (QWidget* each : dialog->findChildren<QWidget*>())
                if (each->accessibleName() == QStringLiteral("Groundline drawing") && each->isVisible()) canvas = each;
        return canvas != nullptr;
    }));
    QTest::mousePress(canvas, Qt::LeftButton, {}, {100, 100});
    QTest::mouseMove(canvas, {150, 150});
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, {200, 200});
    ASSERT_TRUE(press(QStringLiteral("Groundline drawing"), QStringLiteral("COMMIT")));
    ASSERT_TRUE(dialogsClosed());
    ASSERT_EQ(statusLine(), opened) << "the draft was written";
    const fs::path drawing = column(id, "drawing_path");
    EXPECT_TRUE(fs::exists(drawing));
    ASSERT_TRUE(tap("SAVE RECORD"));
    EXPECT_EQ(dialogTitle(), "Tablet inspection") << "the new record breaks the rules";
    ASSERT_TRUE(pressDialogButton("Dismiss"));

    ASSERT_TRUE(tap("Cancel Edit"));
    ASSERT_TRUE(pressDialogButton("Discard"));
    ASSERT_TRUE(waitUntil([&] { return !editingRecord(); }));
    EXPECT_EQ(value("SELECT group_concat(id) FROM inspections"), std::to_string(first.id));
    EXPECT_FALSE(fs::exists(drawing));
    EXPECT_FALSE(fs::exists(drawing.parent_path())) << "its own drawing folder";
    EXPECT_EQ(selectedRecord(), first.id) << "the row selected before";
    EXPECT_EQ(norv::test::shownRecords(), std::set<std::int64_t>{first.id});
}

TEST_F(WorkspaceTest, TapsOnRowsSelectAskAndRefuse) {
    const pole::Inspection first = saved("M-1", true);
    openTablet();
    // A saved row's cell asks first; CANCEL leaves it closed.
    ASSERT_TRUE(tap(poleCell(first)));
    EXPECT_EQ(dialogTitle(), "Edit Record?");
    ASSERT_TRUE(pressDialogButton("CANCEL"));
    EXPECT_FALSE(editingRecord());
    EXPECT_EQ(selectedRecord(), 0) << "none is selected";
    EXPECT_EQ(norv::test::headerRecord(), first.id) << "the page's first row while none is selected";

    ASSERT_TRUE(tap(poleCell(first)));
    ASSERT_TRUE(pressDialogButton("YES"));
    ASSERT_TRUE(waitUntil([&] { return editingRecord(); }));
    EXPECT_EQ(selectedRecord(), first.id);
    EXPECT_NE(editor("Pole #"), nullptr);

    // While the record is open the new-record cell is gone.
    EXPECT_EQ(named("new + record 0"), nullptr);
    ASSERT_TRUE(tap("Cancel Edit"));
    ASSERT_TRUE(pressDialogButton("Discard"));
    ASSERT_TRUE(waitUntil([&] { return !editingRecord(); }));
    EXPECT_EQ(value("SELECT count(*) FROM inspections"), "1") << "discarding the saved record keeps it";

    // A header cell belongs to the page's first record.
    ASSERT_TRUE(tap(QString::fromStdString("customer " + first.header.customer + " record ") + QString::number(first.id)));
    EXPECT_EQ(dialogTitle(), "Edit Record?");
    ASSERT_TRUE(pressDialogButton("CANCEL"));
}

// A tap on a row's mark in the GPS plot selects that row without opening
// it; the next new record takes the selected row's header.
TEST_F(WorkspaceTest, PlotMarkSelectsItsRowAndTheNextRecordTakesItsHeader) {
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.gpsEnabled = true; });
    // Two rows of one page: the customer is no part of the page's key.
    const auto placed = [this](const std::string& customer, double latitude) {
        pole::Inspection record = saved("M-1", true);
        record.header.customer = customer;
        record.gps = pole::GpsReading{};
        record.gps->latitude = latitude;
        record.gps->longitude = -93.0;
        norv::test::openRecords()->completeInspection(record);
        return norv::test::openRecords()->loadInspection(record.id);
    };
    const pole::Inspection first = placed("North Line", 45.0);
    const pole::Inspection second = placed("South Line", 45.01);
    openTablet();
    const auto mark = [](const pole::Inspection& record) {
        return QString::fromStdString("select \u25CF record " + std::to_string(record.id));
    };
    const auto customerCell = [](const pole::Inspection& record) {
        return QString::fromStdString("customer " + record.header.customer + " record " + std::to_string(record.id));
    };
    EXPECT_EQ(selectedRecord(), 0) << "nothing selected yet";
    EXPECT_NE(control(customerCell(first)), nullptr) << "the header shows the page's first row";

    ASSERT_TRUE(tap(mark(second)));
    QCoreApplication::processEvents();
    EXPECT_EQ(openDialog(), nullptr) << "selecting asks nothing";
    EXPECT_FALSE(editingRecord());
    ASSERT_GT(selectedRecord(), 0);
    EXPECT_EQ(selectedRecord(), second.id);
    EXPECT_NE(control(customerCell(second)), nullptr) << "the header shows the selected row";
    const auto shownCells = pageWidgets();
    EXPECT_TRUE(std::none_of(shownCells.begin(), shownCells.end(), [&](QAbstractButton* cell) {
        return cell->isVisible() && cell->accessibleName() == customerCell(first);
    })) << "nor the first row's";

    ASSERT_TRUE(tap(mark(first)));
    ASSERT_TRUE(waitUntil([&] { return selectedRecord() == first.id; }));
    EXPECT_NE(control(customerCell(first)), nullptr);

    // The new record's header comes from the selected row, not the newest.
    ASSERT_TRUE(tap("new + record 0"));
    ASSERT_NE(editor("Pole #"), nullptr);
    const std::int64_t created = selectedRecord();
    EXPECT_EQ(value("SELECT (id>" + std::to_string(second.id) + ")||'|'||status||'|'||customer FROM inspections WHERE id=" +
                    std::to_string(created)),
              "1|Draft|North Line");

    // While a record is open a mark selects nothing.
    ASSERT_TRUE(tap(mark(second)));
    QCoreApplication::processEvents();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_TRUE(editingRecord());
    EXPECT_EQ(selectedRecord(), created);
}

TEST_F(WorkspaceTest, SaveRecordChecksRulesWarnsOnceAndCompletesWithPhotos) {
    pole::Inspection draft = withPlss("M-2");
    draft.header.job_number.clear();  // refused by the rules
    draft.fields["photo1"] = mediaPng();
    norv::test::openRecords()->saveInspection(draft);
    openTablet();

    ASSERT_TRUE(tap("new + record 0"));
    ASSERT_NE(editor("Pole #"), nullptr);
    ASSERT_EQ(selectedRecord(), draft.id) << "the draft is resumed";
    EXPECT_EQ(statusLine(), "") << "the older photo file is staged";
    ASSERT_TRUE(tap("SAVE RECORD"));
    EXPECT_EQ(dialogTitle(), "Tablet inspection");
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    EXPECT_TRUE(editingRecord());
    EXPECT_EQ(column(draft.id, "status"), "Draft");

    // Type the job number, save.
    ASSERT_TRUE(tap("job  record " + QString::number(draft.id)));
    QLineEdit* job = editor("Job Number");
    ASSERT_NE(job, nullptr);
    QTest::keyClicks(job, "J-9");
    ASSERT_TRUE(tap("SAVE RECORD"));
    EXPECT_EQ(dialogTitle(), "GPS/Cadastral warning - may continue");
    ASSERT_TRUE(pressDialogButton("Continue"));
    EXPECT_EQ(dialogTitle(), "Inspection warning - may continue") << "no reference data is installed";
    ASSERT_TRUE(pressDialogButton("Continue"));
    ASSERT_TRUE(waitUntil([&] { return !editingRecord(); }));
    EXPECT_EQ(statusLine(), "Record saved.");
    EXPECT_EQ(column(draft.id, "status||job_number"), "CompletedJ-9");
    EXPECT_EQ(column(draft.id, "quote(photo1)||'|'||image_1_mime"), "NULL|image/png")
        << "the staged photo is in the database, its path gone";
    EXPECT_EQ(selectedRecord(), draft.id) << "the saved record is selected";
}

// An older record's photo file that cannot be read is named when the record
// opens, and SAVE RECORD keeps its path after the photos it stores.
TEST_F(WorkspaceTest, APhotoFileThatCannotBeReadIsShownAndItsPathKept) {
    const pole::Inspection done = saved("M-11", true);
    const fs::path torn = pole::dataDirectory() / "media" / "old" / "torn.png";
    const std::string readable = mediaPng();
    std::ofstream(torn) << "not a picture";
    query("UPDATE inspections SET photo1='" + torn.string() + "', photo2='" + readable + "' WHERE id=" +
          std::to_string(done.id));
    openTablet();

    const auto open = [&](const char* slot) {
        ASSERT_TRUE(tap(poleCell(done)));
        ASSERT_TRUE(pressDialogButton("YES"));
        EXPECT_EQ(dialogTitle(), "Tablet inspection");
        EXPECT_EQ(dialogText(), QStringLiteral("Photo %1 was not loaded: Select a JPG or PNG image.").arg(slot));
        ASSERT_TRUE(pressDialogButton("Dismiss"));
        EXPECT_TRUE(editingRecord()) << "the record stays open";
    };
    open("1");
    ASSERT_TRUE(tap("SAVE RECORD"));
    while (dialogTitle().endsWith("may continue")) ASSERT_TRUE(pressDialogButton("Continue"));
    ASSERT_TRUE(waitUntil([&] { return !editingRecord(); }));
    EXPECT_EQ(statusLine(), "Record saved.");
    EXPECT_EQ(column(done.id, "image_1_mime||'|'||quote(image_2_mime)||'|'||ifnull(photo1,'')||'|'||photo2"),
              "image/png|NULL||" + torn.string())
        << "the readable photo is stored, the other file's path follows it";
    EXPECT_TRUE(fs::exists(torn));

    open("2");
    ASSERT_TRUE(tap("Cancel Edit"));
    ASSERT_TRUE(pressDialogButton("Discard"));
    EXPECT_EQ(column(done.id, "photo2"), torn.string());
}

TEST_F(WorkspaceTest, ChangeByAnotherSessionIsNeverOverwritten) {
    pole::Inspection done = withPlss("M-3");
    norv::test::openRecords()->completeInspection(done);
    done = norv::test::openRecords()->loadInspection(done.id);
    openTablet();
    ASSERT_TRUE(tap(poleCell(done)));
    ASSERT_TRUE(pressDialogButton("YES"));
    ASSERT_NE(editor("Pole #"), nullptr);

    // Another process changes the record while it is open here.
    query("UPDATE inspections SET notes='changed elsewhere' WHERE id=" + std::to_string(done.id));
    ASSERT_TRUE(tap("SAVE RECORD"));
    EXPECT_EQ(dialogTitle(), "GPS/Cadastral warning - may continue");
    ASSERT_TRUE(pressDialogButton("Continue"));
    EXPECT_EQ(dialogTitle(), "Inspection warning - may continue");
    ASSERT_TRUE(pressDialogButton("Continue"));
    ASSERT_EQ(dialogTitle(), "Tablet inspection");
    auto* text = qobject_cast<QLabel*>(openDialog()->content());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "This saved record changed in another session. Cancel and reopen it before overwriting.");
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    EXPECT_TRUE(editingRecord());

    // Each warning once per key: the second try goes straight to the refusal.
    ASSERT_TRUE(tap("SAVE RECORD"));
    EXPECT_EQ(dialogTitle(), "Tablet inspection");
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    EXPECT_EQ(column(done.id, "notes"), "changed elsewhere");

    // Discarding a completed record writes nothing; reopened, it saves.
    ASSERT_TRUE(tap("Cancel Edit"));
    ASSERT_TRUE(pressDialogButton("Discard"));
    ASSERT_TRUE(waitUntil([&] { return !editingRecord(); }));
    EXPECT_EQ(column(done.id, "notes"), "changed elsewhere");
    // Away and back by the ribbon: the rows are read again.
    ASSERT_TRUE(norv::test::chooseOnRibbon("timesheet"));
    ASSERT_TRUE(waitUntil([] { return norv::test::showing<pole::TimesheetScreen>(); }));
    ASSERT_TRUE(norv::test::chooseOnRibbon("records"));
    ASSERT_TRUE(waitUntil([] { return norv::test::showing<pole::TabletScreen>(); }));
    ASSERT_TRUE(tap(poleCell(done)));
    ASSERT_TRUE(pressDialogButton("YES"));
    ASSERT_NE(editor("Pole #"), nullptr);
    ASSERT_TRUE(tap("SAVE RECORD"));
    EXPECT_EQ(dialogTitle(), "Inspection warning - may continue") << "opening again shows the warning again";
    ASSERT_TRUE(pressDialogButton("Continue"));
    ASSERT_TRUE(waitUntil([&] { return !editingRecord(); }));
    EXPECT_EQ(column(done.id, "notes||status"), "changed elsewhereCompleted");
}

TEST_F(WorkspaceTest, LeavingAsksSaveDiscardOrStay) {
    openTablet();
    ASSERT_TRUE(tap("new + record 0"));
    QLineEdit* pole = editor("Pole #");
    ASSERT_NE(pole, nullptr);
    QTest::keyClicks(pole, "L-1");
    const std::int64_t id = selectedRecord();

    // A ribbon word: Stay keeps the record open and drops the word.
    ASSERT_TRUE(norv::test::chooseOnRibbon("timesheet"));
    EXPECT_EQ(dialogTitle(), "Finish editing this record?");
    ASSERT_TRUE(pressDialogButton("Stay"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(norv::test::showing<pole::TabletScreen>());
    EXPECT_TRUE(editingRecord());

    // Closing the window asks the same; Save with a refusal keeps it open.
    EXPECT_FALSE(norv::test::mainWindow()->close());
    EXPECT_EQ(dialogTitle(), "Finish editing this record?");
    ASSERT_TRUE(pressDialogButton("Save"));
    EXPECT_EQ(dialogTitle(), "Tablet inspection") << "the new record breaks the rules";
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    EXPECT_TRUE(norv::test::mainWindow()->isVisible());
    EXPECT_TRUE(editingRecord());

    // Discard: the record goes, then the word runs.
    ASSERT_TRUE(norv::test::chooseOnRibbon("timesheet"));
    ASSERT_TRUE(pressDialogButton("Discard"));
    EXPECT_TRUE(waitUntil([&] { return norv::test::showing<pole::TimesheetScreen>(); }));
    EXPECT_EQ(value("SELECT count(*) FROM inspections WHERE id=" + std::to_string(id)), "0")
        << "a discarded new record leaves nothing";
}

TEST_F(WorkspaceTest, CompletedRowOffersDeleteThatAsksFirst) {
    const pole::Inspection done = saved("M-4", true);
    const pole::Inspection draft = saved("M-4", false);  // on the same page
    openTablet();
    QAbstractButton* draftCell = control(poleCell(draft));
    ASSERT_NE(draftCell, nullptr);
    EXPECT_TRUE(draftCell->actions().isEmpty()) << "a draft has no delete item";
    QAbstractButton* cell = control(poleCell(done));
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->actions().size(), 1);
    EXPECT_EQ(cell->actions().front()->text(), "DELETE \"P-M-4\"?");

    cell->actions().front()->trigger();
    EXPECT_EQ(dialogTitle(), "Delete record?");
    // Both answers are finger-sized over the whole row.
    for (const QString name : {"CONFIRM DELETE", "CANCEL ACTION"}) {
        QPushButton* button = nullptr;
        for (auto* candidate : openDialog()->findChildren<QPushButton*>())
            if (candidate->accessibleName() == name) button = candidate;
        ASSERT_NE(button, nullptr) << name.toStdString();
        EXPECT_TRUE(waitUntil([&] { return button->isVisible() && button->height() > 0; }));
        EXPECT_GE(button->height(), 48) << name.toStdString();
        EXPECT_GE(button->parentWidget()->height(), 48) << name.toStdString();
        EXPECT_GT(button->width(), button->parentWidget()->width() / 3) << "one of two equal columns";
    }
    ASSERT_TRUE(pressDialogButton("CANCEL ACTION"));
    EXPECT_EQ(value("SELECT count(*) FROM inspections WHERE id=" + std::to_string(done.id)), "1");

    // Return where the question opens keeps the record.
    control(poleCell(done))->actions().front()->trigger();
    QPointer<pole::ui::ContentDialog> asked = norv::test::waitForDialog();
    ASSERT_NE(asked.data(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return asked->focusWidget() && asked->focusWidget()->isVisible(); }));
    EXPECT_EQ(asked->focusWidget()->accessibleName(), "CANCEL ACTION");
    QTest::keyClick(asked->focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !asked; })) << "answered and gone";
    EXPECT_EQ(value("SELECT count(*) FROM inspections WHERE id=" + std::to_string(done.id)), "1");

    control(poleCell(done))->actions().front()->trigger();
    ASSERT_TRUE(pressDialogButton("CONFIRM DELETE"));
    EXPECT_TRUE(waitUntil([&] { return statusLine() == "Record deleted."; }));
    EXPECT_EQ(value("SELECT count(*) FROM inspections WHERE id=" + std::to_string(done.id)), "0");
    EXPECT_EQ(named(poleCell(done)), nullptr);
}

TEST_F(WorkspaceTest, ReleasingTheWorkspaceWritesTheOpenDraft) {
    openTablet();
    ASSERT_TRUE(tap("new + record 0"));
    QLineEdit* pole = editor("Pole #");
    ASSERT_NE(pole, nullptr);
    const std::int64_t id = selectedRecord();
    QTest::keyClicks(pole, "R-2");
    ASSERT_TRUE(norv::test::chooseOnRibbon("timesheet"));
    EXPECT_EQ(dialogTitle(), "Finish editing this record?");
    // The crew stays on the record; the program ends with it open.
    ASSERT_TRUE(pressDialogButton("Stay"));
    ASSERT_TRUE(norv::test::dialogsClosed());
    EXPECT_TRUE(editingRecord());
    releaseTabletPage();
    EXPECT_EQ(column(id, "pole_number"), "R-2") << "written at once, without waiting for the pause";
    openTablet();
    EXPECT_TRUE(norv::test::showing<pole::TabletScreen>());
    EXPECT_EQ(column(id, "pole_number"), "R-2") << "not discarded by the workspace let go";
}

TEST_F(WorkspaceTest, DiscardPutsTheOpenedPhotosBack) {
    // A draft with a photo in the database and an older one in a file.
    pole::Inspection draft = saved("M-6", false);
    const std::string file = mediaPng();
    const std::vector<std::uint8_t> fileBytes = norv::test::readBytes(file);
    draft.fields["photo2"] = file;
    norv::test::openRecords()->saveInspection(draft);
    const pole::Photo first = photo(Qt::red, "PNG", "image/png");
    norv::test::openRecords()->savePhoto(draft, 1, first);
    ASSERT_EQ(photoColumns(draft.id), slotColumns({{"image/png", hex(first.data)}, {"", ""}, {"", ""}}));

    openTablet();
    ASSERT_TRUE(tap("new + record 0"));
    ASSERT_TRUE(waitUntil([&] { return editingRecord(); }));
    ASSERT_EQ(selectedRecord(), draft.id) << "the draft is resumed";
    // The images dialog's COMMIT drafts the photos it opened with in the slots.
    const auto commitImages = [&] {
        ASSERT_TRUE(tap("images"));
        ASSERT_TRUE(press(QStringLiteral("Images"), QStringLiteral("COMMIT")));
        ASSERT_TRUE(dialogsClosed());
    };
    ASSERT_NO_FATAL_FAILURE(commitImages());
    ASSERT_EQ(photoColumns(draft.id), slotColumns({{"image/png", hex(first.data)}, {"image/png", hex(fileBytes)}, {"", ""}}))
        << "both photos were opened";

    // Slot 1 replaced, slot 2 emptied, slot 3 added: staged and drafted
    // (the database packs the slots).
    const pole::Photo replaced = photo(Qt::blue, "PNG", "image/png");
    const pole::Photo added = photo(Qt::green, "JPG", "image/jpeg");
    ASSERT_TRUE(tap("images"));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(press(QStringLiteral("Images"), QStringLiteral("Delete image")));
        ASSERT_TRUE(press(QStringLiteral("Are you sure you want to delete this image?"), QStringLiteral("Yes")));
    }
    for (const auto& [picked, name] : {std::pair{replaced, "replaced.png"}, std::pair{added, "added.jpg"}}) {
        const fs::path file = dataFolder() / "pick" / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(picked.data.data()), static_cast<std::streamsize>(picked.data.size()));
        fileChooser->answers.push_back(file);
        ASSERT_TRUE(press(QStringLiteral("Images"), QStringLiteral("IMAGE")));
        ASSERT_TRUE(press(QStringLiteral("Image source"), QStringLiteral("FILE")));
    }
    ASSERT_TRUE(press(QStringLiteral("Images"), QStringLiteral("COMMIT")));
    ASSERT_TRUE(dialogsClosed());
    ASSERT_EQ(photoColumns(draft.id),
              slotColumns({{"image/png", hex(replaced.data)}, {"image/jpeg", hex(added.data)}, {"", ""}}))
        << statusLine().toStdString();

    ASSERT_TRUE(tap("Cancel Edit"));
    EXPECT_EQ(dialogTitle(), "Discard changes?");
    ASSERT_TRUE(pressDialogButton("Discard"));
    ASSERT_TRUE(waitUntil([&] { return !editingRecord(); }));
    EXPECT_EQ(photoColumns(draft.id), slotColumns({{"image/png", hex(first.data)}, {"image/png", hex(fileBytes)}, {"", ""}}))
        << "the photos as the record was opened, the file's one included";
    EXPECT_EQ(column(draft.id, "photo2"), file);
    ASSERT_TRUE(fs::exists(file)) << "the older photo's file stays";
    EXPECT_EQ(norv::test::readBytes(file), fileBytes);

    // Opened again, the record shows the photos it was opened with.
    ASSERT_TRUE(tap("new + record 0"));
    ASSERT_TRUE(waitUntil([&] { return editingRecord(); }));
    ASSERT_NO_FATAL_FAILURE(commitImages());
    EXPECT_EQ(photoColumns(draft.id), slotColumns({{"image/png", hex(first.data)}, {"image/png", hex(fileBytes)}, {"", ""}}));
}

TEST_F(WorkspaceTest, AFailureUnderAHandlerIsShownAndTheProgramGoesOn) {
    const pole::Inspection done = saved("M-7", true);
    const std::int64_t id = saved("M-7", false).id;  // a draft left open, resumed
    query("UPDATE inspections SET pole_number='' WHERE id=" + std::to_string(id));
    openTablet();
    ASSERT_TRUE(tap("new + record 0"));
    QLineEdit* pole = editor("Pole #");
    ASSERT_NE(pole, nullptr);
    ASSERT_EQ(selectedRecord(), id);
    QTest::keyClicks(pole, "F-1");
    ASSERT_TRUE(waitUntil([&] { return column(id, "pole_number") == "F-1"; }, 3000));

    // Another process makes the store refuse every change.
    query("CREATE TRIGGER refuse_update BEFORE UPDATE ON inspections BEGIN "
          "SELECT RAISE(ABORT, 'the store refuses changes'); END;"
          "CREATE TRIGGER refuse_delete BEFORE DELETE ON inspections BEGIN "
          "SELECT RAISE(ABORT, 'the store refuses deletions'); END;");

    // Discard from Cancel Edit and from the window's leave prompt: each
    // failure is a message, the record stays open, the window stays.
    const std::function<void()> discardWays[] = {
        [&] { ASSERT_TRUE(tap("Cancel Edit")); },
        [&] { EXPECT_FALSE(norv::test::mainWindow()->close()); },
    };
    for (const auto& discard : discardWays) {
        discard();
        ASSERT_TRUE(pressDialogButton("Discard"));
        EXPECT_EQ(dialogTitle(), "Tablet inspection");
        EXPECT_THAT(dialogText().toStdString(), testing::HasSubstr("the store refuses changes"));
        ASSERT_TRUE(pressDialogButton("Dismiss"));
        EXPECT_TRUE(editingRecord());
        EXPECT_TRUE(norv::test::mainWindow()->isVisible());
        EXPECT_EQ(column(id, "pole_number"), "F-1");
    }

    // Once the store takes changes again, the same discard goes through.
    query("DROP TRIGGER refuse_update");
    ASSERT_TRUE(tap("Cancel Edit"));
    ASSERT_TRUE(pressDialogButton("Discard"));
    ASSERT_TRUE(waitUntil([&] { return !editingRecord(); }));
    EXPECT_EQ(column(id, "pole_number"), "");

    // A refused delete is a message too; the record stays.
    control(poleCell(done))->actions().front()->trigger();
    ASSERT_TRUE(pressDialogButton("CONFIRM DELETE"));
    EXPECT_EQ(dialogTitle(), "Tablet inspection");
    EXPECT_THAT(dialogText().toStdString(), testing::HasSubstr("the store refuses deletions"));
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    EXPECT_EQ(value("SELECT count(*) FROM inspections WHERE id=" + std::to_string(done.id)), "1");
    EXPECT_NE(statusLine(), "Record deleted.");
}

TEST_F(WorkspaceTest, TapsWhileADialogIsOpenAreRefused) {
    const pole::Inspection done = saved("M-8", true);
    openTablet();
    QAbstractButton* poleNumber = control(poleCell(done));
    ASSERT_NE(poleNumber, nullptr);
    // Any dialog of the application will do; this one keeps its own buttons.
    poleNumber->actions().front()->trigger();
    ASSERT_EQ(dialogTitle(), "Delete record?");
    ASSERT_TRUE(norv::test::dialogShown());

    for (const QString& name : {QStringLiteral("new + record 0"), poleCell(done)}) {
        QAbstractButton* cell = named(name);
        ASSERT_NE(cell, nullptr) << name.toStdString();
        cell->click();
        settle();
        EXPECT_FALSE(editingRecord()) << name.toStdString();
        EXPECT_EQ(norv::test::titleOf(openDialog()), "Delete record?");
    }
    EXPECT_EQ(value("SELECT count(*) FROM inspections"), "1") << "no record was made";
    ASSERT_TRUE(pressDialogButton("CANCEL ACTION"));

    // With the dialog gone the same tap opens a record.
    ASSERT_TRUE(tap("new + record 0"));
    EXPECT_NE(editor("Pole #"), nullptr);
    EXPECT_EQ(value("SELECT count(*) FROM inspections"), "2");
}

// The tablet room alone, its tablet screen shown, for the crew of
// "Brookfield Power"; the words of its ribbon are asked of it as the ribbon
// asks them.
class TabletRoomTest : public norv::test::OwnTabletTest, public FormSteps {
protected:
    TabletRoomTest() : norv::test::OwnTabletTest("Brookfield Power") { tablet.showTablet(); }

    // A new record opened on the form, its pole number typed; its id.
    static std::int64_t openNewRecord(const char* poleNumber) {
        EXPECT_TRUE(tap("new + record 0"));
        QLineEdit* pole = editor("Pole #");
        EXPECT_NE(pole, nullptr);
        if (!pole) return 0;
        QTest::keyClicks(pole, poleNumber);
        return selectedRecord();
    }
};

// The workspace let go while its leave question is open: the draft is
// written at once, and the question's answer then does nothing.
TEST_F(TabletRoomTest, LeavePromptOutlivesTheWorkspace) {
    const std::int64_t id = openNewRecord("R-2");
    tablet.requestTabletAction("timesheet");
    EXPECT_EQ(dialogTitle(), "Finish editing this record?");
    tablet.releaseWorkspace();
    EXPECT_EQ(column(id, "pole_number"), "R-2") << "written at once, without waiting for the pause";
    tablet.showTablet();

    // The leave prompt outlived the workspace: its answer does nothing.
    ASSERT_TRUE(pressDialogButton("Discard"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(norv::test::showing<pole::TabletScreen>());
    EXPECT_EQ(column(id, "pole_number"), "R-2") << "not discarded by a workspace that is gone";
}

// Off the tablet screen a word is dropped while work is in progress or a
// dialog is open, and runs once neither is.
TEST_F(TabletRoomTest, WordsAreDroppedWhileBusyOrWhileADialogIsOpen) {
    tablet.requestTabletAction("timesheet");
    ASSERT_TRUE(waitUntil([] { return norv::test::showing<pole::TimesheetScreen>(); }));
    for (const bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "busy" : "a dialog open");
        pole::BusyHold held;
        if (busy) {
            held = norv::test::busyOf(own.context()).hold();
        } else {
            own.context().dialogs().notify(QStringLiteral("Note"), QStringLiteral("Read this first."));
            ASSERT_EQ(dialogTitle(), "Note");
        }
        for (const char* word : {"sync", "settings", "records"}) tablet.requestTabletAction(word);
        QCoreApplication::processEvents();
        EXPECT_EQ(syncs, 0);
        EXPECT_EQ(settingsWindows, 0);
        EXPECT_TRUE(norv::test::showing<pole::TimesheetScreen>()) << "RECORDS is dropped too";
        if (busy) {
            EXPECT_EQ(openDialog(), nullptr);
            held.release();
        } else {
            EXPECT_EQ(dialogTitle(), "Note") << "the open dialog stays the only one";
            ASSERT_TRUE(pressDialogButton("Dismiss"));
            ASSERT_TRUE(dialogsClosed());
            QCoreApplication::processEvents();
        }
    }
    tablet.requestTabletAction("sync");
    tablet.requestTabletAction("settings");
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(settingsWindows, 1);
    tablet.requestTabletAction("records");
    EXPECT_TRUE(waitUntil([] { return norv::test::showing<pole::TabletScreen>(); }));
}

// On the tablet screen a word goes by way of the open record's leave
// question; the screen's own word, and the timesheet's on the timesheet,
// ask nothing and leave the page as it is.
TEST_F(TabletRoomTest, OnTheTabletScreenTheOpenRecordIsFinishedFirst) {
    const std::int64_t id = openNewRecord("R-3");
    tablet.requestTabletAction("sync");
    EXPECT_EQ(dialogTitle(), "Finish editing this record?");
    EXPECT_EQ(syncs, 0) << "the word waits for the answer";
    ASSERT_TRUE(pressDialogButton("Stay"));
    ASSERT_TRUE(dialogsClosed());
    EXPECT_TRUE(editingRecord());
    EXPECT_EQ(syncs, 0) << "Stay drops the word";

    tablet.requestTabletAction("records");
    QCoreApplication::processEvents();
    EXPECT_EQ(openDialog(), nullptr) << "RECORDS on the tablet screen asks nothing";
    EXPECT_TRUE(editingRecord());

    tablet.requestTabletAction("sync");
    ASSERT_TRUE(pressDialogButton("Discard"));
    EXPECT_TRUE(waitUntil([this] { return syncs == 1; })) << "the word runs after the answer";
    EXPECT_FALSE(editingRecord());
    EXPECT_EQ(value("SELECT count(*) FROM inspections WHERE id=" + std::to_string(id)), "0");

    tablet.requestTabletAction("timesheet");
    ASSERT_TRUE(waitUntil([] { return norv::test::showing<pole::TimesheetScreen>(); }));
    norv::test::settle();
    const QList<QAbstractButton*> buttons = norv::test::contentPanel()->findChildren<QAbstractButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    const QPointer<QAbstractButton> first = buttons.front();
    tablet.requestTabletAction("timesheet");
    norv::test::settle();
    EXPECT_FALSE(first.isNull()) << "the timesheet shown is not built again";
    EXPECT_TRUE(norv::test::showing<pole::TimesheetScreen>());
}

}  // namespace
