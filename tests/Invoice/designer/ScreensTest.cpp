/*
 * Drives the invoice preview pane and four dialogs in windows of tablet and handheld size,
 * checking that they fit and can be used by touch, and taking a picture of each. One calculation,
 * long enough for two pages, serves both sizes, while the window, database and package file are
 * made anew for each. The code under test gets present() as its presenter, so a dialog is
 * measured, pictured and closed while the call that opened it is still waiting. The names gathered
 * in shown prove at the end of a pass that the expected dialogs came up, and in which order.
 */
#include "DialogDriver.h"
#include "FakeFileChooser.h"
#include "Invoice/InvoiceStore.h"
#include "Invoice/designer/TemplateTransfer.h"
#include "Invoice/designer/ui/ExplanationDialog.h"
#include "Invoice/designer/ui/PdfPreviewPane.h"
#include "Invoice/designer/ui/TemplateTransferDialogs.h"
#include "PaneStatus.h"
#include "Records/Database.h"
#include "SampleDesign.h"
#include "ScreenTest.h"
#include "TestSupport.h"
#include "TouchLayout.h"
#include "documents/InvoiceFixture.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace pole::invoice;
using pole::ui::ContentDialog;
using pole::ui::ContentDialogResult;
namespace fs = std::filesystem;
using norv::test::driving::waitUntil;

struct Screen {
    int width;
    int height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// Both screens, or the one NORV_SCREENSHOT_SIZE names ("390x844") when
// screenshots are taken on a display of that size.
std::vector<Screen> screens() {
    // The variable replaces both sizes with a single one: "390x844" is split at the x into width
    // 390 and height 844. Text that does not start with a number makes std::stoi throw, which
    // fails the test rather than falling back to the default sizes.
    if (const char* size = std::getenv("NORV_SCREENSHOT_SIZE")) {
        const std::string text(size);
        const auto x = text.find('x');
        return {{std::stoi(text.substr(0, x)), std::stoi(text.substr(x + 1))}};
    }
    return {{1280, 800}, {390, 844}};
}

class InvoiceDesignerScreens : public ::testing::Test {
protected:
    // Shows the dialog for real, checks that it fits the window and is
    // usable by touch, takes its picture and closes it with `answer`.
    QCoro::Task<ContentDialogResult> present(ContentDialog& dialog, std::string name, ContentDialogResult answer) {
        // Queued before the dialog opens, because the co_await below does not resume until the
        // dialog is closed. The callback runs from the event loop while this coroutine is
        // suspended. With the dialog as context object, Qt drops the callback if the dialog is
        // destroyed first.
        QTimer::singleShot(0, &dialog, [this, &dialog, name, answer] {
            // Layout and geometry mean something only once the dialog is visible. If the wait
            // gives up, the name is not recorded and no picture is taken.
            if (!waitUntil([&] { return dialog.isVisible(); })) return;
            norv::test::expectTouchLayout(&dialog, &dialog, &dialog, name);
            EXPECT_TRUE(window->frameGeometry().contains(dialog.frameGeometry()))
                << name << ": dialog outside the window";
            norv::test::screenshot(QString::fromStdString(name));
            shown.push_back(name);
            // Any answer other than Primary ends in reject(), so None closes the dialog as a
            // cancellation does.
            if (answer == ContentDialogResult::Primary) {
                dialog.primaryButton()->click();
            } else {
                dialog.reject();
            }
        });
        co_return co_await pole::ui::showContentDialog(dialog);
    }

    // Declared before window, so a window left over from a failed ASSERT is destroyed while env
    // still exists.
    norv::test::TestEnvironment env;
    std::unique_ptr<QWidget> window;
    // Names of the dialogs presented in the current pass, in order of appearance.
    std::vector<std::string> shown;
};

TEST_F(InvoiceDesignerScreens, PaneAndDialogsFitHandheldAndTablet) {
    // localBackground() reads the picture from this program folder further down, so it must be in
    // place before the first pass. It is copied once, outside the loop, because copy_file fails
    // when the target exists.
    fs::create_directories(env / "program" / "invoices");
    fs::copy_file(norv::test::sourceDir() / "assets" / "invoices" / "invoice-background.png",
                  env / "program" / "invoices" / "invoice-background.png");
    rules::Design design = norv::test::fixtureDesign(true);
    // Fourteen extra fees push the invoice onto a second page. They go in before the last item,
    // which stays last; end() - 1 needs a fixture design with at least one item.
    for (int i = 0; i < 14; ++i) {
        rules::Charge fee;
        fee.id = "fee" + std::to_string(i);
        fee.description = "Travel and standby charge, day " + std::to_string(i + 1);
        fee.kind = "fixed";
        fee.cents = 4500;
        design.items.insert(design.items.end() - 1, fee);
    }
    const Calculation calculation =
        calculateInvoice(design, norv::test::fixtureRecords(), norv::test::fixtureCustomer(), 19786, "INV-1001");

    for (const Screen& screen : screens()) {
        SCOPED_TRACE(screen.name());
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("NORVconfig - Invoices"));
        window->resize(screen.width, screen.height);
        window->move(0, 0);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        // With no horizontal scroll bar, anything wider than the viewport would be cut off, so the
        // pane has to adapt to the width of the screen.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* pane = new pole::ui::PdfPreviewPane(QStringLiteral("Invoice preview"), false, env.path(), {},
                                                  screen.height, norv::test::driving::plainAction);
        scroll->setWidget(pane);
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(scroll);
        window->show();

        QCoro::waitFor(pane->refresh(calculation, norv::test::shippedBackground()));
        // Confirms the two pages that the added fees are meant to produce, and that the first is
        // showing before Next page is clicked.
        ASSERT_TRUE(waitUntil([&] { return norv::test::paneStatus(pane) == "Page 1 of 2"; }));
        QPushButton* next = norv::test::driving::named<QPushButton>(pane, "Next page");
        ASSERT_NE(next, nullptr);
        next->click();
        ASSERT_TRUE(waitUntil([&] { return norv::test::paneStatus(pane) == "Page 2 of 2"; }));
        // Measured after the page turn, so the layout is checked with the second page on display.
        norv::test::expectTouchLayout(pane, scroll->viewport(), window.get(), screen.name());
        EXPECT_LE(pane->width(), screen.width);
        norv::test::screenshot(QString::fromStdString("pane-" + screen.name()));

        // Builds a presenter whose picture name joins kind and size, such as "clash-390x844". Both
        // are captured by value because the returned function is kept in transfer and runs after
        // this call has ended.
        const auto presenter = [this, screen](std::string kind) {
            return [this, screen, kind](ContentDialog& dialog) {
                return present(dialog, kind + "-" + screen.name(), ContentDialogResult::None);
            };
        };
        // Collects what the code under test reports through its message callback. It has to stay
        // empty, since the steps below are all meant to work.
        std::vector<std::string> messages;
        const auto message = [&](const std::string& text) { messages.push_back(text); };
        QCoro::waitFor(pole::ui::explainLine(calculation, 0, window.get(), presenter("explanation"), message));

        auto host = std::make_shared<pole::ui::PdfViewerHost>();
        host->window = window.get();
        host->host = window.get();
        host->dataFolder = env.path();
        host->isBusy = [] { return false; };
        host->holdBusy = [] { return pole::BusyHold(); };
        host->message = message;
        host->presenter = [this, screen](ContentDialog& dialog) {
            return present(dialog, "viewer-" + screen.name(), ContentDialogResult::None);
        };
        QCoro::waitFor(pole::ui::viewPdf(host, calculation, norv::test::shippedBackground()));

        // The size is part of the database and package names, so the second pass does not find the
        // template or the file left by the first.
        pole::Database database(env / ("inspections-" + screen.name() + ".sqlite3"), "Pat Lee",
                                "Eastern Standard Time", false);
        pole::InvoiceStore store(database);
        auto transfer = std::make_shared<pole::ui::TemplateTransfer>();
        auto chooser = std::make_shared<norv::test::FakeFileChooser>();
        const fs::path package = env / ("design-" + screen.name() + ".norvinvoice");
        // One answer for the export and one for the import; the same path twice makes the import
        // read what the export wrote.
        chooser->answers = {package, package};
        transfer->owner = window.get();
        transfer->chooser = chooser;
        transfer->store = &store;
        transfer->programFolder = env / "program";
        transfer->classicTemplate = [] {
            rules::Layout layout;
            layout.bindings = norv::test::standardBindings();
            return layout;
        };
        // Captures transfer by reference: a copied shared_ptr stored inside the object it points
        // to would keep that object alive for good. The callback must therefore not run after this
        // pass ends.
        transfer->loadBackground = [&](rules::Design& d) {
            const BackgroundAsset background = localBackground(env / "program");
            // The result comes back in two ways: d is rewritten through its reference with the
            // built-in layout and the hash of the background, and the background itself is
            // returned.
            d = withBuiltInLayout(d, transfer->classicTemplate(), background.hash);
            return background;
        };
        transfer->presenter = presenter("exported");
        transfer->message = message;
        QCoro::waitFor(pole::ui::exportTemplate(transfer, design));
        // The design is stored before the import, so the import finds its name taken and has to
        // show the clash dialog.
        store.saveInvoiceDesign(withBuiltInLayout(design, transfer->classicTemplate(), ""), std::nullopt);
        transfer->presenter = presenter("clash");
        // present() closes the clash dialog without choosing an action, hence the expected false.
        EXPECT_FALSE(QCoro::waitFor(pole::ui::importTemplate(transfer)));

        // GoogleTest evaluates the streamed front() only when the expectation fails, which is when
        // messages has an element.
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(shown, (std::vector<std::string>{"explanation-" + screen.name(), "viewer-" + screen.name(),
                                                   "exported-" + screen.name(), "clash-" + screen.name()}));
        // Emptied so that the next pass compares its own dialogs alone.
        shown.clear();
        // The window goes while the database, store and transfer of this pass are still alive.
        window.reset();
    }
}

}  // namespace
