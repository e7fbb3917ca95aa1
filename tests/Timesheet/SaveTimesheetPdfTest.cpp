#include "Configuration/Folders.h"
#include "FakeFileChooser.h"
#include "OneThreadPools.h"
#include "ScreenTest.h"
#include "TestSupport.h"
#include "Timesheet/ui/SaveTimesheetPdf.h"
#include "UI/ui/ContentDialog.h"

#include <QCoro/QCoroTask>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using norv::test::FakeFileChooser;
using norv::test::ScreenTest;

// Shared between the fixture and the presenter callback, each of which holds a reference.
struct Shown {
    QStringList messages;  // "title: text"
};

// Records each message instead of showing it.
QCoro::Task<pole::ui::ContentDialogResult> record(std::shared_ptr<Shown> shown, pole::ui::ContentDialog* dialog) {
    QString text;
    for (QLabel* label : dialog->content()->findChildren<QLabel*>()) text += label->text();
    // findChildren doesn't return the object it is called on, so content that is itself a label is
    // read here.
    if (auto* label = qobject_cast<QLabel*>(dialog->content())) text = label->text();
    shown->messages << norv::test::titleOf(dialog) + ": " + text;
    co_return pole::ui::ContentDialogResult::None;
}

class SaveTimesheetPdfTest : public ScreenTest {
protected:
    SaveTimesheetPdfTest() {
        fs::create_directories(program / "timesheet");
        fs::copy_file(pole::assetsDirectory() / "fenwoldLogo_Color.png", program / "fenwoldLogo_Color.png");
        // The text is only a marker: a later test reads it back to show that the form was not
        // overwritten.
        norv::test::writeFile(program / "timesheet" / "TimeSheet.pdf", "%PDF form");
        context.chooser = chooser;
        context.presenter = [shown = shown](pole::ui::ContentDialog& dialog) { return record(shown, &dialog); };
        context.blocked = [this] { return busy.busy(); };
        // The busy count is back at zero when a save ends, so holds is what still shows afterwards
        // that the state was taken.
        context.holdBusy = [this] {
            ++holds;
            return busy.hold();
        };
        context.databaseFile = dataFolder() / "inspections.sqlite3";
        context.settingsFile = dataFolder() / "settings.xml";
        context.programFolder = program;
        sheet.weekEnding = "2025-03-08";
        sheet.inspector = "Ann Lee";
        sheet.rows.push_back({0, "Ann Lee", {}});
    }

    // Saves as GENERATE does, then waits until the file was asked for, the
    // work is over and `messages` messages are shown.
    void run(qsizetype messages, int timeoutMs = 3000) {
        // Taken before the call, because the chooser may already have answered when the call
        // returns.
        const std::size_t answered = chooser->answered;
        pole::ui::saveTimesheetPdf(context, sheet);
        // An idle busy count alone would also be true before the work starts, hence the wait for a
        // new answer from the chooser. The message count is a running total, so a test that saves
        // repeatedly must clear the list in between. A failed ASSERT here leaves only run(), not
        // the calling test.
        ASSERT_TRUE(norv::test::waitUntil(
            [&] { return chooser->answered > answered && !busy.busy() && shown->messages.size() >= messages; },
            timeoutMs));
    }

    fs::path program = dataFolder() / "program";
    std::shared_ptr<FakeFileChooser> chooser = std::make_shared<FakeFileChooser>();
    std::shared_ptr<Shown> shown = std::make_shared<Shown>();
    pole::ui::TimesheetPdfContext context;
    pole::timesheet::Sheet sheet;
    pole::BusyCount busy;
    int holds = 0;  // of the busy state
};

TEST_F(SaveTimesheetPdfTest, WritesTheChosenFileWhileBusyAndSaysWhere) {
    // Has no extension, and the file is expected as week.pdf.
    const fs::path target = dataFolder() / "week";
    chooser->answers.push_back(target);
    run(1);
    ASSERT_EQ(chooser->requests.size(), 1u);
    EXPECT_EQ(chooser->requests[0].proposedName, "Timesheet.pdf");
    EXPECT_EQ(chooser->requests[0].title, "Save timesheet");
    EXPECT_EQ(holds, 1);
    EXPECT_FALSE(busy.busy());
    EXPECT_EQ(shown->messages,
              QStringList{"Timesheet saved: 1 page(s) saved.\n" + QString::fromStdString((dataFolder() / "week.pdf").string())});
    EXPECT_TRUE(fs::exists(dataFolder() / "week.pdf"));
}

// On one processor each pool has one thread; the logo is drawn on the job's.
TEST_F(SaveTimesheetPdfTest, WritesWithOneThreadInEachPool) {
    chooser->answers.push_back(dataFolder() / "week.pdf");
    // Must exist before the save starts and stay until hung() has been read.
    const norv::test::OneThreadPools onOneProcessor;
    // Allows 150 seconds instead of 3, so a save that finishes only after the pools gain threads
    // is still seen and then reported by hung().
    run(1, 150000);
    EXPECT_FALSE(onOneProcessor.hung()) << "written only once the pools had more threads";
    EXPECT_EQ(shown->messages,
              QStringList{"Timesheet saved: 1 page(s) saved.\n" + QString::fromStdString((dataFolder() / "week.pdf").string())});
    const auto info = norv::test::runCommand("pdfinfo " + norv::test::shellQuote((dataFolder() / "week.pdf").string()));
    EXPECT_NE(info.output.find("Pages:           1"), std::string::npos) << info.output;
}

TEST_F(SaveTimesheetPdfTest, RefusalsAndFailuresAreReportedAndClearTheBusyFlag) {
    struct Case {
        const char* what;
        std::optional<fs::path> answer;
        bool inspector;
        QStringList messages;
        int holds;
    };
    // The file name is checked before the busy state is taken, so those refusals have 0 holds; the
    // missing inspector is found after it and has 1. A wrong extension is refused, unlike a
    // missing one, which is filled in.
    const std::vector<Case> cases = {
        {"cancelled", std::nullopt, true, {}, 0},
        {"the paper form", fs::path("program/timesheet/TimeSheet.pdf"), true,
         {"Timesheet export failed: Choose a filename other than application data or the source form."}, 0},
        {"not a PDF", fs::path("inspections.sqlite3"), true,
         {"Timesheet export failed: Choose a file name that ends in .pdf."}, 0},
        {"no inspector", fs::path("t.pdf"), false,
         {"Timesheet export failed: Set an inspector in Settings before generating a timesheet."}, 1},
    };
    for (const auto& c : cases) {
        shown->messages.clear();
        holds = 0;
        // A cancelled chooser is played by queueing no answer.
        if (c.answer) chooser->answers.push_back(dataFolder() / *c.answer);
        sheet.inspector = c.inspector ? "Ann Lee" : "";
        run(c.messages.size());
        EXPECT_EQ(shown->messages, c.messages) << c.what;
        EXPECT_EQ(holds, c.holds) << c.what;
        EXPECT_FALSE(busy.busy()) << c.what;
    }
    EXPECT_EQ(norv::test::readFile(program / "timesheet" / "TimeSheet.pdf"), "%PDF form");
    EXPECT_FALSE(fs::exists(dataFolder() / "t.pdf"));

    // Busy or a dialog open: nothing is asked.
    const pole::BusyHold held = busy.hold();
    const auto asked = chooser->requests.size();
    // Called directly because run() would wait for an answer from a chooser that is never asked.
    pole::ui::saveTimesheetPdf(context, sheet);
    EXPECT_EQ(chooser->requests.size(), asked);
}

}  // namespace
