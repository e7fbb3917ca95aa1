/*
 * Checks the preview pane and the dialog viewer against real PDF files written to a data folder. A
 * refresh writes the file and the page is drawn after it, so the tests await the task and then
 * wait for the status line to name the page. Much of the checking is about the files: one while a
 * document is shown, none after a reset, a closed viewer or a destroyed pane. A sweep of the same
 * folder clears leftovers but must not take a file that is in use.
 */
#include "Invoice/designer/ui/PdfPreviewPane.h"

#include "Configuration/Files.h"
#include "DialogDriver.h"
#include "Invoice/InvoicePdf.h"
#include "OneThreadPools.h"
#include "PaneStatus.h"
#include "Platform/Guid.h"
#include "Records/Leftovers.h"
#include "TestSupport.h"
#include "documents/InvoiceFixture.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>

namespace {

using namespace pole::invoice;
using pole::ui::ContentDialogResult;
using pole::ui::PdfPreviewPane;
namespace fs = std::filesystem;
using norv::test::driving::named;
using norv::test::driving::plainAction;
using norv::test::driving::waitUntil;

// The fixture run with `extra` fixed items more, so it prints over
// several pages of twelve lines.
Calculation runWith(int extra) {
    // The tests expect three pages with 25 or 22 extras and a single page with none. So the
    // fixture itself brings at least 3 lines (22 + 3 = 25, one past two full pages) and no more
    // than 11 (25 + 11 = 36).
    rules::Design design = norv::test::fixtureDesign(true);
    for (int i = 0; i < extra; ++i) {
        rules::Charge fee;
        fee.id = "fee" + std::to_string(i);
        fee.description = "Fee " + std::to_string(i + 1);
        fee.kind = "fixed";
        // Both the name and the price change from fee to fee, so the pages differ and their images
        // can be told apart.
        fee.cents = 100 * (i + 1);
        // Goes in before the last item, which stays last. The design needs at least one item for
        // end() - 1 to be valid.
        design.items.insert(design.items.end() - 1, fee);
    }
    return calculateInvoice(design, norv::test::fixtureRecords(), norv::test::fixtureCustomer(), 19786, "INV-1001");
}

class PdfPreviewPaneTest : public ::testing::Test {
protected:
    // The preview files in the data folder.
    std::vector<fs::path> previews() const {
        // Lists whatever is in the folder, not just previews, in no set order. A test that puts
        // other files there has to filter the result.
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(env.path() / "data")) files.push_back(entry.path());
        return files;
    }
    void refresh(PdfPreviewPane& pane, const Calculation& calculation) {
        // Waits for the refresh task only. The page may still be undrawn when it ends, so callers
        // wait for the status or a signal next.
        QCoro::waitFor(pane.refresh(calculation, norv::test::shippedBackground()));
    }
    static bool waitForStatus(const PdfPreviewPane& pane, const QString& status) {
        return waitUntil([&] { return norv::test::paneStatus(&pane) == status; });
    }
    // A viewer's host over `window`, busy through `busy`.
    std::shared_ptr<pole::ui::PdfViewerHost> viewerHost(QWidget& window, pole::BusyCount& busy) const {
        // The host keeps references to window and busy, so both must outlive it.
        auto host = std::make_shared<pole::ui::PdfViewerHost>();
        host->window = &window;
        host->host = &window;
        host->dataFolder = data;
        host->isBusy = [&busy] { return busy.busy(); };
        host->holdBusy = [&busy] { return busy.hold(); };
        return host;
    }

    // Must stay above data, whose initializer uses env: members are initialized in the order they
    // are declared.
    norv::test::TestEnvironment env;
    fs::path data = [this] {
        fs::create_directories(env.path() / "data");
        return env.path() / "data";
    }();
};

TEST_F(PdfPreviewPaneTest, PagesThroughTheInvoicePdf) {
    PdfPreviewPane pane(QStringLiteral("Invoice"), false, data, {}, 800, plainAction);
    pane.show();
    QPushButton* previous = named<QPushButton>(&pane, "Previous page");
    QPushButton* next = named<QPushButton>(&pane, "Next page");
    auto* view = named<pole::ui::PageImage>(&pane, "Invoice page");
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(next, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(norv::test::paneStatus(&pane), "Rendering the invoice...");
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    int shown = 0;
    QObject::connect(&pane, &PdfPreviewPane::pageShown, [&] { ++shown; });

    refresh(pane, runWith(25));
    ASSERT_TRUE(waitForStatus(pane, "Page 1 of 3")) << norv::test::paneStatus(&pane).toStdString();
    ASSERT_EQ(previews().size(), 1u);
    const fs::path written = previews().front();
    EXPECT_TRUE(std::regex_match(written.filename().string(),
                                 std::regex(R"(invoice-preview-\{[0-9A-F-]{36}\}\.pdf)")));
    const auto info = norv::test::runCommand("pdfinfo " + norv::test::shellQuote(written.string()));
    EXPECT_NE(info.output.find("Pages:           3"), std::string::npos) << info.output;
    // The page is drawn 1000 wide. A sheet of 612 by 792 points then comes to 1000 * 792 / 612 =
    // 1294.1, so 1294 high.
    EXPECT_EQ(view->page().size(), QSize(1000, 1294));
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    const QImage first = view->page().toImage();

    // Two quick presses, before the page asked for first is drawn: it is
    // drawn once.
    next->click();
    // Both presses count from page 1, which is still shown, so both ask for page 2 and neither for
    // page 3.
    next->click();
    ASSERT_TRUE(waitForStatus(pane, "Page 2 of 3"));
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    const QImage second = view->page().toImage();
    EXPECT_NE(second, first);
    // On then back before either is drawn: only the last is drawn.
    next->click();
    // Again counted from the page shown: from page 2, next asks for 3 and previous for 1. Counting
    // from the page asked for would have ended on 2.
    previous->click();
    ASSERT_TRUE(waitForStatus(pane, "Page 1 of 3"));
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(view->page().toImage(), first);
    next->click();
    ASSERT_TRUE(waitForStatus(pane, "Page 2 of 3"));
    next->click();
    ASSERT_TRUE(waitForStatus(pane, "Page 3 of 3"));
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled()) << "no page after the last";
    EXPECT_NE(view->page().toImage(), second);
    previous->click();
    ASSERT_TRUE(waitForStatus(pane, "Page 2 of 3"));
    EXPECT_TRUE(next->isEnabled());

    // A failed refresh keeps the page and says why; a good one replaces
    // the file; a reset drops it.
    const fs::path kept = written;
    Calculation broken = runWith(0);
    // Without a background the writer fails. The file, the image and the paging of the earlier
    // document stay usable, which the step to page 3 below shows.
    QCoro::waitFor(pane.refresh(broken, std::nullopt));
    EXPECT_EQ(norv::test::paneStatus(&pane).left(28), "PDF preview unavailable: Inv");
    EXPECT_FALSE(view->page().isNull());
    EXPECT_EQ(previews(), std::vector<fs::path>{kept});
    next->click();  // on from the second page, still shown
    ASSERT_TRUE(waitForStatus(pane, "Page 3 of 3"));

    refresh(pane, runWith(0));
    ASSERT_TRUE(waitForStatus(pane, "Page 1 of 1"));
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    ASSERT_EQ(previews().size(), 1u);
    EXPECT_NE(previews().front(), kept);

    pane.reset();
    EXPECT_TRUE(previews().empty());
    EXPECT_EQ(norv::test::paneStatus(&pane), "Rendering the invoice...");
}

TEST_F(PdfPreviewPaneTest, AResetOvertakesARunningRefresh) {
    auto pane = std::make_unique<PdfPreviewPane>(QStringLiteral("Invoice"), false, data, QSizeF(), 800, plainAction);
    pane->show();
    QSignalSpy shown(pane.get(), &PdfPreviewPane::pageShown);
    // The call runs up to its first wait at once, so the status already reads as updating before
    // anything is awaited.
    QCoro::Task<> running = pane->refresh(runWith(25), norv::test::shippedBackground());
    EXPECT_EQ(norv::test::paneStatus(pane.get()), "Updating PDF preview...");
    pane->reset();
    // The overtaken refresh still has to run to its end. Only then do the checks show that it
    // brought back neither its file, its status nor its page.
    QCoro::waitFor(std::move(running));
    QCoreApplication::processEvents();
    EXPECT_EQ(norv::test::paneStatus(pane.get()), "Rendering the invoice...");
    // No document is left to draw a page from.
    EXPECT_EQ(shown.count(), 0);
    for (const char* name : {"Previous page", "Next page"}) {
        QPushButton* button = named<QPushButton>(pane.get(), name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->isEnabled()) << name;
    }
    EXPECT_TRUE(previews().empty());

    // A pane destroyed while its refresh runs leaves no file either.
    QCoro::Task<> orphan = pane->refresh(runWith(0), norv::test::shippedBackground());
    // This resets the unique_ptr and destroys the pane, unlike pane->reset() above, which only
    // drops the document. The refresh finishes afterwards and must not touch the pane.
    pane.reset();
    QCoro::waitFor(std::move(orphan));
    EXPECT_TRUE(previews().empty());
}

TEST_F(PdfPreviewPaneTest, PreviewsOfKilledRunsGoAndTheShownOneOutlivesASweep) {
    // The files made here all have the same contents, so which of them are swept and which stay is
    // told by name alone.
    const auto left = [&](const std::string& name) {
        norv::test::writeFile(data / name, "%PDF-1.4");
        return data / name;
    };
    const fs::path killed = left("invoice-preview-" + pole::platform::newGuid() + ".pdf");
    // A preview whose writer was killed on the way leaves its PDF writer's temporary.
    const auto writeKilled = [&] {
        const fs::path preview = pole::temporaryPathNextTo(data / "invoice-preview.pdf");
        pole::invoice::writeInvoicePdfOnPool(preview, runWith(0), norv::test::shippedBackground());
    };
    ASSERT_TRUE(norv::test::killedWhileWriting(4096, writeKilled));
    const std::vector<fs::path> written = previews();
    // The two are the preview written above and the temporary of the killed writer.
    ASSERT_EQ(written.size(), 2u);
    // These come close to a preview's name without matching it: one has no GUID, one ends in .part
    // and one has another prefix. They must outlast both the pane and the sweep.
    const std::vector<fs::path> others = {left("invoice-preview.pdf"),
                                          left("invoice-preview-" + pole::platform::newGuid() + ".pdf.part"),
                                          left("invoice-review-" + pole::platform::newGuid() + ".pdf")};
    {
        PdfPreviewPane pane(QStringLiteral("Invoice"), false, data, {}, 800, plainAction);
        // Creating the pane is enough to clear the leftovers; no refresh has run yet.
        EXPECT_FALSE(fs::exists(killed));
        for (const fs::path& file : written) EXPECT_FALSE(fs::exists(file)) << file;
        refresh(pane, runWith(0));
        ASSERT_TRUE(waitForStatus(pane, "Page 1 of 1")) << norv::test::paneStatus(&pane).toStdString();
        std::vector<fs::path> shown;
        for (const fs::path& file : previews()) {
            if (std::find(others.begin(), others.end(), file) == others.end()) shown.push_back(file);
        }
        ASSERT_EQ(shown.size(), 1u);
        pole::sweepDataFolderTemporaries(data);  // another program starting meanwhile
        EXPECT_TRUE(fs::is_regular_file(shown.front()));
    }
    for (const fs::path& other : others) EXPECT_TRUE(fs::exists(other)) << other;
    // With no preview open, the next start takes what a killed one left.
    const fs::path later = left("invoice-preview-" + pole::platform::newGuid() + ".pdf");
    pole::sweepDataFolderTemporaries(data);
    EXPECT_FALSE(fs::exists(later));
}

TEST_F(PdfPreviewPaneTest, TemplateEditingKeepsTheOverlaysPage) {
    PdfPreviewPane pane(QStringLiteral("Template"), true, data, QSizeF(612, 792), 800, plainAction);
    ASSERT_NE(pane.overlay(), nullptr);
    EXPECT_EQ(pane.overlay()->size(), QSize(612, 792));
    pane.show();
    std::vector<int> controls;
    // pageDrawn gives the page counting from 0, so page 3 arrives as 2.
    QObject::connect(&pane, &PdfPreviewPane::pageDrawn, [&](int page) { controls.push_back(page); });
    refresh(pane, runWith(25));
    ASSERT_TRUE(waitForStatus(pane, "Page 1 of 3"));
    QPushButton* next = named<QPushButton>(&pane, "Next page");
    ASSERT_NE(next, nullptr);
    next->click();
    ASSERT_TRUE(waitForStatus(pane, "Page 2 of 3"));
    next->click();
    ASSERT_TRUE(waitForStatus(pane, "Page 3 of 3"));
    ASSERT_FALSE(controls.empty());
    EXPECT_EQ(controls.back(), 2) << "the overlay is built for the page shown";

    refresh(pane, runWith(22));  // still three pages: stays on the third
    // The status reads "Page 3 of 3" before and after, so the wait is for the fourth drawing
    // instead.
    ASSERT_TRUE(waitUntil([&] { return controls.size() == 4; }));
    EXPECT_EQ(norv::test::paneStatus(&pane), "Page 3 of 3");
    refresh(pane, runWith(0));  // one page now: its last
    ASSERT_TRUE(waitForStatus(pane, "Page 1 of 1"));
    EXPECT_EQ(controls, (std::vector<int>{0, 1, 2, 2, 0}));
}

TEST_F(PdfPreviewPaneTest, ViewerShowsPagesInADialogAndRemovesItsFile) {
    QWidget window;
    window.resize(800, 700);
    pole::BusyCount busy;
    const auto host = viewerHost(window, busy);
    std::vector<std::string> seen, messages;
    // The presses to simulate, one for each dialog. Once they run out the presenter answers None,
    // which ends the viewer.
    std::deque<ContentDialogResult> answers;
    host->message = [&](const std::string& text) { messages.push_back(text); };
    host->presenter = [&](pole::ui::ContentDialog& dialog) -> QCoro::Task<ContentDialogResult> {
        seen.push_back(norv::test::titleOf(&dialog).toStdString() + (dialog.primaryButton()->isEnabled() ? " next" : "") +
                       (dialog.secondaryButton()->isEnabled() ? " previous" : ""));
        // The designer's dialog: as wide as the window less 24, "Next" green.
        EXPECT_EQ(dialog.maximumWidth(), 776);
        EXPECT_TRUE(dialog.primaryButton()->styleSheet().contains("#147337"));
        pole::sweepDataFolderTemporaries(data);  // another program starting meanwhile
        EXPECT_EQ(previews().size(), 1u);
        // By the time a page is presented, the viewer must no longer hold busy nor keep the window
        // disabled.
        EXPECT_FALSE(busy.busy());
        EXPECT_TRUE(window.isEnabled());
        ContentDialogResult result = ContentDialogResult::None;
        if (!answers.empty()) {
            result = answers.front();
            answers.pop_front();
        }
        co_return result;
    };

    // Next, Next and Previous lead through pages 1, 2, 3 and 2, and the fourth dialog gets None.
    answers = {ContentDialogResult::Primary, ContentDialogResult::Primary, ContentDialogResult::Secondary};
    QCoro::waitFor(pole::ui::viewPdf(host, runWith(25), norv::test::shippedBackground()));
    EXPECT_EQ(seen, (std::vector<std::string>{"Invoice - page 1 / 3 next", "Invoice - page 2 / 3 next previous",
                                              "Invoice - page 3 / 3 previous", "Invoice - page 2 / 3 next previous"}));
    EXPECT_TRUE(previews().empty());

    seen.clear();
    QCoro::waitFor(pole::ui::viewPdf(host, runWith(0), norv::test::shippedBackground()));
    EXPECT_EQ(seen, std::vector<std::string>{"Invoice - page 1 / 1"});
    EXPECT_TRUE(previews().empty());

    // Busy: nothing happens. A writer failure goes to the message.
    {
        const pole::BusyHold held = busy.hold();
        QCoro::waitFor(pole::ui::viewPdf(host, runWith(0), norv::test::shippedBackground()));
    }
    QCoro::waitFor(pole::ui::viewPdf(host, runWith(0), std::nullopt));
    // Still the one dialog from the single-page run: the busy call presented nothing and the
    // failed one only sent its message.
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(busy.busy());
    EXPECT_TRUE(window.isEnabled());
    EXPECT_TRUE(previews().empty());
}

// On one processor each pool has one thread; the pane's preview and the
// viewer's file are drawn with their background on the job's.
TEST_F(PdfPreviewPaneTest, DrawsWithOneThreadInEachPool) {
    QWidget window;
    window.resize(800, 700);
    PdfPreviewPane pane(QStringLiteral("Invoice"), false, data, {}, 800, plainAction);
    pane.show();
    pole::BusyCount busy;
    const auto host = viewerHost(window, busy);
    std::vector<std::string> seen;
    // Messages and titles go into one list, so a failure message would spoil the comparison with
    // the expected title.
    host->message = [&](const std::string& text) { seen.push_back(text); };
    host->presenter = [&](pole::ui::ContentDialog& dialog) -> QCoro::Task<ContentDialogResult> {
        seen.push_back(norv::test::titleOf(&dialog).toStdString());
        co_return ContentDialogResult::None;
    };
    struct Case {
        const char* what;
        std::function<bool()> drawn;
    };
    const Case cases[] = {
        {"the pane",
         [&] {
             refresh(pane, runWith(0));
             return waitForStatus(pane, "Page 1 of 1");
         }},
        {"the viewer",
         [&] {
             seen.clear();
             QCoro::waitFor(pole::ui::viewPdf(host, runWith(0), norv::test::shippedBackground()));
             return seen == std::vector<std::string>{"Invoice - page 1 / 1"};
         }},
    };
    for (const Case& c : cases) {
        // Made before the drawing starts and destroyed at the end of each case, so one case's
        // limit does not carry over to the next.
        const norv::test::OneThreadPools onOneProcessor;
        EXPECT_TRUE(c.drawn()) << c.what;
        // The drawing can succeed even after a hang, once the pools have more threads, so both
        // results are checked.
        EXPECT_FALSE(onOneProcessor.hung()) << c.what << ": drawn only once the pools had more threads";
    }
}

}  // namespace
