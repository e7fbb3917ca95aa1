#include "AppFixture.h"
#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "DecayDrawing.h"
#include "FakeFileChooser.h"
#include "HandheldChecks.h"
#include "OneThreadPools.h"
#include "OutsideSteps.h"
#include "OwnFileRoom.h"
#include "ScreenTest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using norv::test::FakeFileChooser;
using norv::test::findButton;
using norv::test::waitForDialog;
using norv::test::waitUntil;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The application started in the tablet layout on its records in the data
// folder, with a scripted save dialog.
class ExportPdfReportTest : public norv::test::AppTest {
protected:
    ExportPdfReportTest()
        : AppTest({}, [] {
              pole::DeviceSettings settings = norv::test::settingsInForce();
              settings.mode = "Tablet";
              settings.inspector = "Pat Lee";
              settings.save(pole::settingsPath());
          }) {
        records = norv::test::openRecords();
        fs::create_directories(out);
    }

    // With `drawn`, the record's drawing is a bitmap in its media folder.
    pole::Inspection saved(int number, bool complete, const std::string& disposition = "", bool drawn = false) {
        pole::Inspection record = records->createInspection();
        record.header.job_number = "A-1";
        record.header.inspector = "Pat Lee";
        record.header.weather = "Sunny";
        record.header.location = "Elm St";
        record.header.map_number = "M-7";
        record.pole_number = "P-" + std::to_string(number);
        record.fields = {{"vintage", "1975"}, {"species", "SP"}, {"preservative", "CCA"},
                         {"class", "4"},      {"height", "40"},  {"original", "40"}};
        if (!disposition.empty()) record.fields["disposition"] = disposition;
        if (drawn) {
            const fs::path drawing = pole::dataDirectory() / "media" / std::to_string(record.id) / "drawing.bmp";
            EXPECT_TRUE(norv::test::writeDecayDrawing(drawing, 1024));
            record.fields["drawing_path"] = drawing.string();
        }
        record.inspection_methods = {"Sound & Bore"};
        if (complete) {
            records->completeInspection(record);
        } else {
            records->saveInspection(record);
        }
        return record;
    }

    // EXPORT PDF as the crew asks for it: the ribbon's item in the tablet
    // layout, FILE's button (FILE opened from HOME) in the handheld one.
    static void askForExport() {
        if (norv::test::chooseOnRibbon("pdf")) return;
        EXPECT_TRUE(norv::test::goHome() && norv::test::pressShown(QStringLiteral("File")) &&
                    norv::test::pressOnPage(QStringLiteral("PDF reports")))
            << "EXPORT PDF is offered";
    }
    // Opens the layout dialog, sets it up and presses "Continue".
    void chooseLayout(const QString& layout, bool rejectOnly) {
        askForExport();
        pole::ui::ContentDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(norv::test::titleOf(dialog), "Export PDF Records");
        layoutShown = findButton(dialog, "w/ PARTIAL")->isChecked() ? "w/ PARTIAL" : "Legacy";
        findButton(dialog, layout)->click();
        if (rejectOnly) findButton(dialog, "Reject")->click();
        findButton(dialog, "Continue")->click();
    }

    // Waits for a message; answers its title and text and dismisses it.
    std::pair<QString, QString> message(int timeoutMs = 30000) {
        if (!waitUntil([] {
                auto* dialog = norv::test::openDialog();
                return dialog != nullptr && norv::test::titleOf(dialog) != "Export PDF Records";
            },
                       timeoutMs))
            return {};
        pole::ui::ContentDialog* dialog = norv::test::openDialog();
        auto* label = qobject_cast<QLabel*>(dialog->content());
        std::pair<QString, QString> shown{norv::test::titleOf(dialog), label ? label->text() : QString()};
        findButton(dialog, "Dismiss")->click();
        norv::test::dialogsClosed();
        return shown;
    }

    // The layout a new export preselects, after which it is cancelled; empty
    // when the export is refused (the application is busy): the ribbon's
    // choice then opens nothing, or a message, which is dismissed.
    // The ribbon's choice is handled at once: a dialog it opens is open when
    // the choice returns.
    QString nextExportLayout() {
        askForExport();
        norv::test::settle();
        pole::ui::ContentDialog* dialog = norv::test::openDialog();
        if (!dialog) return QString();
        QString layout;
        if (norv::test::titleOf(dialog) == "Export PDF Records") {
            layout = findButton(dialog, "w/ PARTIAL")->isChecked() ? "w/ PARTIAL" : "Legacy";
            findButton(dialog, "Cancel")->click();
        } else {
            findButton(dialog, "Dismiss")->click();
        }
        norv::test::dialogsClosed();
        return layout;
    }

    std::unique_ptr<pole::Database> records;
    std::shared_ptr<FakeFileChooser> chooser = fakes.fileChooser;
    fs::path out = dataFolder() / "out";
    QString layoutShown;
};

TEST_F(ExportPdfReportTest, SavesTheReportAndSummarisesIt) {
    norv::test::applyChanged(app, [&](pole::DeviceSettings& s) { s.reportLayout = "WRZN"; });
    for (int i = 1; i <= 25; ++i) saved(i, true);
    saved(26, false);
    chooser->answers.push_back(out / "report");
    chooseLayout("Legacy", false);
    EXPECT_EQ(layoutShown, "w/ PARTIAL") << "the setting preselects the layout";

    const auto [title, text] = message();
    const fs::path target = out / "report.pdf";
    EXPECT_EQ(title, "Report saved");
    EXPECT_EQ(text, "25 records exported to 2 PDF pages. 0 fields truncated to fit.\n" +
                        QString::fromStdString(target.string()));
    EXPECT_EQ(norv::test::statusText(), "25 records exported to 2 PDF pages. 0 fields truncated to fit.");
    EXPECT_EQ(norv::test::settingsInForce().reportLayout, "WRZN");
    EXPECT_EQ(namesIn(out), std::vector<std::string>{"report.pdf"});
    const auto info = norv::test::runCommand("pdfinfo " + norv::test::shellQuote(target.string()));
    EXPECT_NE(info.output.find("Pages:           2"), std::string::npos) << info.output;

    ASSERT_EQ(chooser->requests.size(), 1u);
    const auto& request = chooser->requests[0];
    EXPECT_EQ(request.kind, pole::ui::FileRequest::Kind::Save);
    EXPECT_EQ(request.title, "Save inspection report");
    EXPECT_EQ(request.proposedName, "Pole inspection report.pdf");
    EXPECT_EQ(request.patterns, QStringList{"*.pdf"});
    EXPECT_EQ(request.defaultSuffix, "pdf");
    EXPECT_EQ(nextExportLayout(), "w/ PARTIAL") << "not busy, and the setting is as it was";
}

// On one processor each pool has one thread: the pages' drawings are scaled
// with the help of Qt's pool while the export waits for its pages.
TEST_F(ExportPdfReportTest, DrawingsAreDrawnWithOneThreadInEachPool) {
    for (int i = 1; i <= 3; ++i) saved(i, true, "", true);
    const fs::path target = out / "report.pdf";
    chooser->answers.push_back(target);
    const norv::test::OneThreadPools onOneProcessor;
    chooseLayout("Legacy", false);

    EXPECT_EQ(message(150000), std::make_pair(QString("Report saved"),
                                              "3 records exported to 1 PDF page. 0 fields truncated to fit.\n" +
                                                  QString::fromStdString(target.string())))
        << "every drawing drawn";
    EXPECT_FALSE(onOneProcessor.hung()) << "the export ended only once the pools had more threads";
    const auto info = norv::test::runCommand("pdfinfo " + norv::test::shellQuote(target.string()));
    EXPECT_NE(info.output.find("Pages:           1"), std::string::npos) << info.output;
}

TEST_F(ExportPdfReportTest, RefusalsBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        bool rejectOnly;
        std::optional<fs::path> answer;
        QString title;
        QString text;
        bool asked;
        QString status = {};  // checked when given
    };
    const fs::path templateFile = pole::assetsDirectory() / "reports" / "WRZN-Pole-Inspection-Report.pdf";
    const Case cases[] = {
        {"no rejected pole", true, out / "r.pdf", "Export report",
         "There are no saved REJECT or DANGER records to export.", false},
        {"a template as target", false, templateFile, "Export report",
         "Choose a filename other than the report template.", true},
        {"another kind of file", false, out / "inspections.sqlite3", "Report export failed",
         "Choose a file name that ends in .pdf.", true, "Report export failed: Choose a file name that ends in .pdf."},
        {"a folder that is gone", false, out / "gone" / "r.pdf", "Report export failed",
         "Cannot create PDF in the selected folder.", true},
    };
    saved(1, true, "Reject");
    saved(2, false, "REJECT");
    for (const Case& c : cases) {
        chooser->requests.clear();
        chooser->answers = {c.answer};
        chooseLayout("Legacy", c.rejectOnly);
        const auto [title, text] = message();
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(chooser->requests.size(), c.asked ? 1u : 0u) << c.name;
        EXPECT_TRUE(fs::is_empty(out)) << c.name;
        EXPECT_FALSE(fs::exists(templateFile)) << c.name;
        if (!c.status.isEmpty()) {
            EXPECT_EQ(norv::test::statusText(), c.status) << c.name;
        }
        EXPECT_EQ(nextExportLayout(), "Legacy") << c.name << ": not busy";
    }
}

TEST_F(ExportPdfReportTest, NothingSavedAndNothingAsked) {
    saved(1, false);
    chooseLayout("w/ PARTIAL", false);
    EXPECT_EQ(message(), std::make_pair(QString("Export report"),
                                        QString("There are no saved inspection records to export.")));
    EXPECT_TRUE(chooser->requests.empty());

    askForExport();
    auto* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    findButton(dialog, "Cancel")->click();
    norv::test::dialogsClosed();
    EXPECT_TRUE(chooser->requests.empty());
}

TEST_F(ExportPdfReportTest, OnAHandheldTheStartImageActsAsContinue) {
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.mode = "Handheld"; });
    saved(1, true);
    chooser->answers.push_back(out / "r.pdf");
    askForExport();
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(findButton(dialog, "Continue"), nullptr);
    ASSERT_NE(findButton(dialog, "Start PDF export"), nullptr);
    norv::test::screenshot(QStringLiteral("export-pdf-handheld"));
    norv::test::expectDialogFits("Export PDF Records");

    // Each choice takes a tap anywhere on its row, far right of its caption too.
    struct Tap {
        QString name;
        bool checkedAfter;
    };
    for (const Tap& tap : {Tap{"w/ PARTIAL", true}, Tap{"Reject", true}, Tap{"Reject", false}, Tap{"Legacy", true},
                           Tap{"w/ PARTIAL", true}}) {
        QAbstractButton* row = findButton(dialog, tap.name);
        ASSERT_NE(row, nullptr) << tap.name.toStdString();
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 3, row->height() - 3));
        EXPECT_EQ(row->isChecked(), tap.checkedAfter) << tap.name.toStdString();
    }
    findButton(dialog, "Start PDF export")->click();
    EXPECT_EQ(message().first, "Report saved");
    EXPECT_TRUE(fs::exists(out / "r.pdf"));
}

TEST_F(ExportPdfReportTest, AskingWhileBusyIsRefused) {
    saved(1, true);
    const norv::test::ExportingToAccess exporting(fakes);
    const std::size_t asked = chooser->requests.size();
    askForExport();
    norv::test::settle();
    EXPECT_EQ(norv::test::openDialog(), nullptr) << "the ribbon's choice opens nothing while busy";
    EXPECT_EQ(chooser->requests.size(), asked);
    EXPECT_EQ(nextExportLayout(), "") << "still busy";
}

// The report's save dialog is open (it counts as no dialog of the
// application's) when an Access export starts and holds the application
// busy; the report then holds and lets go of busy on its own, and the
// export's work still keeps the application busy.
TEST_F(ExportPdfReportTest, AReportEndingDuringAnotherOperationLeavesItBusy) {
    saved(1, true);
    chooser->heldTitle = "Save inspection report";
    chooseLayout("Legacy", false);
    ASSERT_TRUE(waitUntil([&] { return chooser->requests.size() == 1; })) << "the report's save dialog is open";
    {
        const norv::test::ExportingToAccess exporting(fakes);
        chooser->answers.push_back(out / "report.pdf");
        chooser->heldTitle.clear();
        EXPECT_EQ(message().first, "Report saved");
        EXPECT_TRUE(fs::exists(out / "report.pdf"));
        EXPECT_EQ(nextExportLayout(), "") << "the Access export still holds the application busy";
    }
    EXPECT_EQ(nextExportLayout(), "Legacy") << "not busy once both ended";
}

TEST_F(ExportPdfReportTest, AFailedExportLeavesTheEarlierReport) {
    saved(1, true);
    const pole::Inspection broken = saved(2, true);
    sqlite3_exec(
        records->connection(),
        ("UPDATE inspections SET notes=CAST(X'62616420FF' AS TEXT) WHERE id=" + std::to_string(broken.id)).c_str(),
        nullptr, nullptr, nullptr);
    const fs::path target = out / "report.pdf";
    std::ofstream(target) << "earlier report";
    chooser->answers.push_back(target);
    chooseLayout("w/ PARTIAL", false);
    EXPECT_EQ(message(), std::make_pair(QString("Report export failed"), QString("Report contains invalid UTF-8 text.")));
    EXPECT_EQ(nextExportLayout(), "Legacy") << "not busy";
    EXPECT_EQ(namesIn(out), std::vector<std::string>{"report.pdf"});
    EXPECT_EQ(norv::test::readFile(target), "earlier report");
}

// While an Access export's worker runs (no person asks for a report then:
// FILE's buttons are disabled and the ribbon's word is dropped), the report
// is refused with a message, each time it is asked for.
class OwnReportTest : public norv::test::ScreenTest {
protected:
    norv::test::AppFakes fakes;
};

TEST_F(OwnReportTest, AskingWhileAnExportRunsIsRefused) {
    norv::test::storedRecord("M-1", true);
    norv::test::OwnFileRoom files(fakes);
    ASSERT_TRUE(files.holdExport(fakes, dataFolder() / "held.accdb"));
    const std::size_t asked = fakes.fileChooser->requests.size();
    for (int attempt = 0; attempt < 2; ++attempt) {
        files.room().exportPdfReport();
        EXPECT_EQ(norv::test::dismissedMessage(),
                  std::make_pair(QString("Export report"), QString("Wait for the current operation to finish.")))
            << "attempt " << attempt;
    }
    EXPECT_EQ(fakes.fileChooser->requests.size(), asked) << "no report file asked for";
    EXPECT_EQ(fakes.accessEngine->waitingCreates(), 1) << "the export is still held";
    EXPECT_TRUE(files.releaseExport(fakes));

    files.room().exportPdfReport();
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Export PDF Records") << "asked once the export is done";
    dialog->reject();
    EXPECT_TRUE(norv::test::dialogsClosed());
}

}  // namespace
