/*
 * Takes a final invoice from sample calculation to saved file. The first tests call the parts
 * directly: the sample run, the check of the target path and the copy that replaces the target,
 * with writers killed, stopped or short of space on the way. The later ones run generateInvoice
 * with scripted dialogs and a fake record source. There a preview is compared with the current
 * records, drawn to a temporary draft, copied to the chosen file and recorded once as a run.
 */
#include "Invoice/FinalInvoice.h"
#include "Invoice/InvoicePdf.h"
#include "Invoice/RunEvidence.h"
#include "Invoice/ui/FinalInvoiceFlow.h"

#include "Configuration/Files.h"
#include "DialogTitle.h"
#include "FakeFileChooser.h"
#include "InvoiceFixture.h"
#include "OneThreadPools.h"
#include "Records/Leftovers.h"
#include "TestSupport.h"
#include "UI/ui/ContentDialog.h"

#include <QCoro/QCoroTask>
#include <QLabel>

#include <gtest/gtest.h>


#include <deque>

namespace {

namespace fs = std::filesystem;
using namespace pole::invoice;
using norv::test::refusalOf;
using norv::test::runEvidence;
using pole::ui::ContentDialogResult;

// A design whose unit item needs records to be calculated.
rules::Design averagingDesign() {
    // avg(height) has nothing to average when there are no records, so the sample cannot be
    // calculated and the fallback is used.
    rules::Design design = norv::test::fixtureDesign(false);
    design.items[0].reducer = "formula";
    design.items[0].expression = "avg(height)";
    return design;
}

TEST(SampleInvoice, CalculatesTheDesignWithoutRecords) {
    const SampleInvoice sample = sampleInvoice(norv::test::fixtureDesign(false), 19786);
    EXPECT_EQ(sample.message, "");
    EXPECT_EQ(sample.calculation.customer, sampleCustomer());
    EXPECT_EQ(sample.calculation.number, "PREVIEW");
    // A sample is never published, whatever the design it came from.
    EXPECT_FALSE(sample.calculation.design.published);
    ASSERT_EQ(sample.calculation.lines.size(), 3u);
    for (const Line& line : sample.calculation.lines) EXPECT_TRUE(line.item.showZero);
    // Amounts are in cents. 8.25% of 12500 is 1031.25, which is rounded to 1031, and the unit item
    // adds nothing without records.
    EXPECT_EQ(sample.calculation.total, 12500 + 1031);  // the fee and 8.25% of it
}

// A design that cannot be calculated still gives a sample to look at, with the reason beside it.
// The unit item then counts as 0 while the fee and the percentage keep their real amounts: 0 +
// 12500 + 1031 = 13531.
TEST(SampleInvoice, FallsBackToAPlainSampleWithTheReason) {
    const SampleInvoice sample = sampleInvoice(averagingDesign(), 19786);
    EXPECT_EQ(sample.message, "avg(height) has no entered values.");
    const Calculation& plain = sample.calculation;
    EXPECT_FALSE(plain.design.published);
    ASSERT_EQ(plain.lines.size(), 3u);
    EXPECT_EQ(plain.lines[0].amount, 0);
    EXPECT_EQ(plain.lines[1].amount, 12500);
    // The percentage is taken of the fee alone, as the unit line came to 0.
    EXPECT_EQ(plain.lines[2].basisCents, 12500);
    EXPECT_EQ(plain.lines[2].amount, 1031);
    EXPECT_EQ(plain.total, 13531);
    EXPECT_TRUE(plain.sources.empty());

    // No items is not an error: the message stays empty and there are no lines, but the design in
    // the result gets one placeholder item.
    rules::Design empty = norv::test::fixtureDesign(false);
    empty.items.clear();
    const SampleInvoice none = sampleInvoice(empty, 19786);
    EXPECT_EQ(none.message, "");
    EXPECT_TRUE(none.calculation.lines.empty());
    ASSERT_EQ(none.calculation.design.items.size(), 1u);
    EXPECT_EQ(none.calculation.design.items[0].id, "empty-preview");
    EXPECT_EQ(none.calculation.design.items[0].description, "Empty preview");
}

TEST(FinalInvoice, RefusesApplicationDataAndTheTemplateAsTarget) {
    norv::test::TempDir dir;
    const fs::path program = dir / "program";
    fs::create_directories(program / "invoices");
    const fs::path database = dir / "inspections.sqlite3";
    const fs::path settings = dir / "settings.xml";
    for (const fs::path& file : {database, settings, program / "Customers.xml", program / "invoices" / "invoice-template.pdf"})
        norv::test::writeFile(file, "keep");
    // The name looks like an ordinary PDF, so only following the link shows that it is the
    // database.
    fs::create_symlink(database, dir / "link.pdf");
    const std::string refusal = "Choose a filename other than application data or template.";
    // The last path reaches Customers.xml by way of "..", so paths must be resolved before they
    // are compared.
    for (const fs::path& target : {database, settings, program / "Customers.xml",
                                   program / "invoices" / "invoice-template.pdf", dir / "link.pdf",
                                   program / "invoices" / ".." / "Customers.xml"}) {
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { checkInvoiceTarget(target, database, settings, program); }),
                  refusal)
            << target;
    }
    // "(no error)" is what refusalOf gives when nothing was thrown. The accepted file does not
    // exist yet, so the check must also cope with a new name.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { checkInvoiceTarget(dir / "Invoice.pdf", database, settings, program); }),
              "(no error)");
}

// The copy over the target is all or nothing, also when the process dies
// in the middle of it.
TEST(FinalInvoice, SavedCopyReplacesTheTargetInOneStep) {
    norv::test::TempDir dir;
    const fs::path drawn = dir / "drawn.pdf";
    const fs::path target = dir / "out" / "Invoice.pdf";
    fs::create_directory(dir / "out");
    // 2 MiB is far more than the 65536 bytes at which the writers below are interrupted, so each
    // interruption falls in the middle of the copy.
    norv::test::writeFile(drawn, std::string(2 << 20, 'P'));
    norv::test::writeFile(target, "old invoice");

    // System error 2 is ENOENT, here for the source. The old invoice must survive a copy that
    // could not even begin.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { saveInvoiceCopy(dir / "missing.pdf", target); }),
              "Invoice write failed (system error 2).");
    EXPECT_EQ(norv::test::readFile(target), "old invoice");

    // The target still has its old text after the kill, which shows that the new bytes were going
    // to another file.
    EXPECT_TRUE(norv::test::killedWhileWriting(65536, [&] { saveInvoiceCopy(drawn, target); }));
    EXPECT_EQ(norv::test::readFile(target), "old invoice");

    // What the killed copy left is a temporary beside the target, never the
    // target; the next save to the target removes it, unless another save
    // is still writing there, and leaves every other name.
    const auto temporaries = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir / "out"))
            if (pole::isTemporaryNameFor(entry.path().filename().string(), target))
                found.push_back(entry.path().filename().string());
        return found;
    };
    ASSERT_EQ(temporaries().size(), 1u);
    // The name is close to the target's but is not a temporary name, so sweeping must leave it
    // alone.
    norv::test::writeFile(dir / "out" / "Invoice-copy.pdf", "a person's");
    {
        // The live save swept the killed one's temporary and writes its own.
        norv::test::StoppedWriter live(65536, [&] { saveInvoiceCopy(drawn, target); });
        ASSERT_TRUE(live.stopped());
        const auto writing = temporaries();
        ASSERT_EQ(writing.size(), 1u);
        // A complete save runs while the first is stopped halfway. It cleans up its own temporary
        // but must not take the one the other writer still needs, so the list is the same before
        // and after.
        saveInvoiceCopy(drawn, target);
        EXPECT_EQ(temporaries(), writing) << "nothing is swept while another save writes";
    }
    // The stopped writer went out of scope with the block above, so its temporary now belongs to
    // nobody and this save may remove it.
    saveInvoiceCopy(drawn, target);
    EXPECT_EQ(norv::test::readFile(target), norv::test::readFile(drawn));
    EXPECT_TRUE(temporaries().empty());
    EXPECT_EQ(norv::test::readFile(dir / "out" / "Invoice-copy.pdf"), "a person's");
}

TEST(FinalInvoice, ACopyThatCannotBeWrittenSaysSoWithTheNumber) {
    norv::test::TempDir dir;
    const fs::path drawn = dir / "drawn.pdf";
    const fs::path target = dir / "Invoice.pdf";
    // 1 MiB against a limit of 65536 bytes, so the write starts well and then comes up short.
    norv::test::writeFile(drawn, std::string(1 << 20, 'P'));
    norv::test::writeFile(target, "old invoice");
    {
        // The limit is held in a block of its own, so it no longer applies to what follows.
        const norv::test::FileSizeLimit full(65536);
        ASSERT_TRUE(full.active());
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { saveInvoiceCopy(drawn, target); }),
                  "Invoice write failed (system error 5).");  // EIO, as the copy reports a short write
    }
    EXPECT_EQ(norv::test::readFile(target), "old invoice");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Invoice.pdf", "drawn.pdf"})) << "no temporary is left";
}

// The designer side of the final invoice, with scripted dialog answers.
class FinalInvoiceFlow : public ::testing::Test {
protected:
    // Sets up a flow that succeeds as it stands: the preview and the records come from the same
    // fixture data. A test then changes one thing, such as a record, the preview or a queued
    // answer, to reach the case it is about.
    FinalInvoiceFlow() {
        fs::create_directories(program / "invoices");
        norv::test::writeFile(program / "invoices" / "invoice-template.pdf", "template");
        designer->window = window.get();
        designer->content = window.get();
        designer->chooser = chooser;
        designer->presenter = [this](pole::ui::ContentDialog& dialog) { return answer(&dialog); };
        designer->dataFolder = dir.path();
        designer->programFolder = program;
        designer->settingsFile = dir / "settings.xml";
        designer->databaseFile = dir / "inspections.sqlite3";
        // Walks the fixture's own vector at the time of the call, so a test changes the saved
        // inspections simply by editing records.
        designer->forEachRecord = [this](const pole::invoice::RecordVisitor& visit) {
            for (const auto& record : records) visit(record);
        };
        // Throws when a failure is set, before anything is added, so a failed run leaves no trace
        // in recorded. Otherwise the id follows from the count: the first run is "{RUN-1}".
        designer->recordRun = [this](const Calculation& run, const std::optional<BackgroundAsset>&) {
            if (runFailure) throw std::runtime_error(*runFailure);
            recorded.push_back(runEvidence(run));
            return "{RUN-" + std::to_string(recorded.size()) + "}";
        };
        designer->showPreview = [this] { ++previewShown; };
        designer->message = [this](const std::string& text) { messages.push_back(text); };
        designer->preview = norv::test::fixtureRun();
    }

    QCoro::Task<ContentDialogResult> answer(pole::ui::ContentDialog* dialog) {
        QString text;
        for (QLabel* label : dialog->content()->findChildren<QLabel*>()) text += label->text();
        dialogs.push_back((norv::test::titleOf(dialog) + ": " + text).toStdString());
        // Checked at every dialog: the busy hold must have been released before a person is asked
        // something.
        EXPECT_FALSE(designer->busy.busy());
        ContentDialogResult result = ContentDialogResult::None;
        // An empty queue gives None, the same result as closing the dialog.
        if (!answers.empty()) {
            result = answers.front();
            answers.pop_front();
        }
        co_return result;
    }

    void run() { QCoro::waitFor(pole::ui::generateInvoice(designer)); }

    // Files left in the data folder other than the program folder.
    std::vector<std::string> leftovers() const {
        // The program folder is left out because the fixture creates it itself; anything else
        // listed was put there by the test or by the run.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path() != program) names.push_back(entry.path().filename().string());
        return names;
    }

    norv::test::TempDir dir;
    fs::path program = dir / "program";
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::shared_ptr<norv::test::FakeFileChooser> chooser = std::make_shared<norv::test::FakeFileChooser>();
    std::shared_ptr<pole::ui::FinalInvoiceDesigner> designer = std::make_shared<pole::ui::FinalInvoiceDesigner>();
    // Must match the preview for a run to go through; the flow compares the two before it draws.
    std::vector<pole::Inspection> records = norv::test::fixtureRecords();
    std::deque<ContentDialogResult> answers;
    std::vector<std::string> dialogs;
    std::vector<std::string> messages;
    std::vector<std::string> recorded;
    std::optional<std::string> runFailure;
    int previewShown = 0;
};

TEST_F(FinalInvoiceFlow, SavesThePdfAndRecordsOneRunPerPreview) {
    // The PDFs go to a folder of their own, so the data folder can be checked for stray drafts at
    // the end.
    const fs::path first = dir / "out" / "first.pdf";
    const fs::path second = dir / "out" / "second.pdf";
    fs::create_directory(dir / "out");
    // Two paths for two runs of the same preview.
    chooser->answers = {first, second};
    run();
    run();
    ASSERT_EQ(chooser->requests.size(), 2u);
    EXPECT_EQ(chooser->requests[0].proposedName, "Invoice.pdf");
    EXPECT_EQ(chooser->requests[0].title, "Save invoice");
    for (const fs::path& file : {first, second}) {
        const auto check = norv::test::runCommand("qpdf --check " + norv::test::shellQuote(file.string()));
        EXPECT_EQ(check.exitCode, 0) << check.output;
    }
    // Two files were saved but one run was recorded: the second run finds the id kept from the
    // first and does not record again.
    EXPECT_EQ(recorded, std::vector<std::string>{runEvidence(*designer->preview)});
    EXPECT_EQ(designer->runId, "{RUN-1}");
    EXPECT_EQ(dialogs, (std::vector<std::string>{"Invoice saved: " + first.string() + "\nTotal: $155.34",
                                                 "Invoice saved: " + second.string() + "\nTotal: $155.34"}));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(designer->busy.busy());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(leftovers(), std::vector<std::string>{"out"});  // no drawn temporary is left
}

// On one processor each pool has one thread; the background is drawn on
// the job's.
TEST_F(FinalInvoiceFlow, SavesWithOneThreadInEachPool) {
    // This run has a background, so drawing it needs more work than the plain fixture run and
    // could end up waiting for a thread.
    designer->preview = norv::test::fixtureRun(true);
    designer->background = norv::test::shippedBackground();
    const fs::path target = dir / "Invoice.pdf";
    chooser->answers = {target};
    {
        const norv::test::OneThreadPools onOneProcessor;
        run();
        // With a single thread, a job that waits for another job on its own pool would never
        // finish, so drawing must not depend on a second thread.
        EXPECT_FALSE(onOneProcessor.hung()) << "saved only once the pools had more threads";
    }
    ASSERT_EQ(dialogs.size(), 1u);
    // rfind from position 0 that returns 0 means the text starts with this; the rest of the
    // message is left open here.
    EXPECT_EQ(dialogs[0].rfind("Invoice saved: " + target.string(), 0), 0u) << dialogs[0];
    const auto check = norv::test::runCommand("qpdf --check " + norv::test::shellQuote(target.string()));
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

// A run killed while it draws leaves its draft's temporary in the data
// folder; the next run removes it.
TEST_F(FinalInvoiceFlow, TheNextRunRemovesTheDraftsOfKilledRuns) {
    // Calls the PDF writer directly with a draft path and kills it after 4096 bytes, which leaves
    // a draft behind just as a run that died while drawing would.
    ASSERT_TRUE(norv::test::killedWhileWriting(4096, [&] {
        pole::invoice::writeInvoicePdfOnPool(pole::invoice::finalInvoiceDraftPath(dir.path()), *designer->preview,
                                             designer->background);
    }));
    const auto drafts = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (pole::isFinalInvoiceDraftName(entry.path().filename().string()))
                found.push_back(entry.path().filename().string());
        return found;
    };
    ASSERT_EQ(drafts().size(), 1u);
    // A person's file with a similar name must not be taken for a draft.
    norv::test::writeFile(dir / "advanced-invoice.pdf", "a person's");
    fs::create_directory(dir / "out");
    // Saved in a subfolder, away from the data folder where the drafts are looked for.
    chooser->answers = {dir / "out" / "Invoice.pdf"};
    run();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(drafts().empty());
    EXPECT_TRUE(fs::exists(dir / "advanced-invoice.pdf"));
}

TEST_F(FinalInvoiceFlow, ChangedRecordsStopTheInvoice) {
    records[0].status = pole::InspectionStatus::Completed;  // one more matching record
    const std::string changed =
        "Inspection data changed: Saved inspections changed after this preview. Refresh the preview before "
        "generating the invoice.";
    // A copy, because Refresh replaces what the designer's preview points to.
    const Calculation before = *designer->preview;

    // A changed record set stops the run with this dialog, and None leaves the old preview in
    // place even though it no longer matches.
    answers = {ContentDialogResult::None};  // Cancel keeps the preview
    run();
    EXPECT_EQ(dialogs, std::vector<std::string>{changed});
    // Evidence texts are compared instead of the calculations themselves.
    EXPECT_EQ(runEvidence(*designer->preview), runEvidence(before));
    EXPECT_EQ(previewShown, 0);

    answers = {ContentDialogResult::Primary};  // Refresh takes the saved records
    run();
    EXPECT_EQ(dialogs.size(), 2u);
    // The one record that now matches shows up as one more source.
    EXPECT_EQ(designer->preview->sources.size(), before.sources.size() + 1);
    // Refresh shows the new preview and ends there. The chooser is not asked, so generating the
    // invoice takes another run.
    EXPECT_EQ(previewShown, 1);

    // Nothing was drawn, asked or recorded.
    EXPECT_TRUE(chooser->requests.empty());
    EXPECT_TRUE(recorded.empty());
    EXPECT_TRUE(leftovers().empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(FinalInvoiceFlow, RefusalsReachTheMessageDialog) {
    // An unpublished design is refused before a file is asked for, so no path has to be queued.
    designer->preview->design.published = false;
    run();
    EXPECT_EQ(messages, std::vector<std::string>{
                            "Publish the design, then create a new preview before generating a final invoice."});
    designer->preview->design.published = true;

    // The person picks the template itself. The refusal must leave it untouched, store no run,
    // remove any draft and enable the window again.
    chooser->answers = {program / "invoices" / "invoice-template.pdf"};
    run();
    EXPECT_EQ(messages.back(), "Choose a filename other than application data or template.");
    EXPECT_EQ(norv::test::readFile(program / "invoices" / "invoice-template.pdf"), "template");
    EXPECT_TRUE(recorded.empty());
    EXPECT_TRUE(leftovers().empty());
    EXPECT_TRUE(window->isEnabled());

    // A run that cannot be recorded still saves the PDF and says so.
    runFailure = "database is locked";
    chooser->answers = {dir / "Invoice.pdf"};
    run();
    EXPECT_EQ(dialogs.back(), "Invoice saved: " + (dir / "Invoice.pdf").string() +
                                  "\nTotal: $155.34\nPDF saved, but history could not be saved: database is locked");
    // Without a recorded run there is no id, and the designer must not claim one.
    EXPECT_TRUE(designer->runId.empty());

    // Busy or without a preview, nothing happens.
    const std::size_t asked = chooser->requests.size();
    {
        // The hold lasts for the inner block only, so the second run below is stopped by the
        // missing preview and not by the busy state.
        const pole::BusyHold held = designer->busy.hold();
        run();
    }
    designer->preview.reset();
    run();
    // Both runs ended before the chooser was asked.
    EXPECT_EQ(chooser->requests.size(), asked);
}

}  // namespace
