#include "Invoice/designer/TemplateTransfer.h"

#include "FakeFileChooser.h"
#include "Invoice/InvoiceStore.h"
#include "Invoice/designer/ui/TemplateTransferDialogs.h"
#include "Records/Database.h"
#include "SampleDesign.h"
#include "TestSupport.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

using namespace pole::invoice;
using pole::ui::ContentDialogResult;
namespace fs = std::filesystem;

// The layout that built-in designs resolve to. SetUp hands it to the transfer and the tests pass
// it to withBuiltInLayout for their expected values, so both sides start from the same layout.
rules::Layout classicLayout() {
    rules::Layout layout;
    layout.background = "builtin-classic";
    layout.bindings = norv::test::standardBindings();
    return layout;
}

// The declaration order matters: members are destroyed in reverse, so the store goes before the
// database it was built on, and both go before the folder that holds the database file.
class TemplateTransferTest : public ::testing::Test {
protected:
    // The transfer gets raw pointers to the window and the store, and callbacks that capture the
    // fixture, so it must not be used once the test object is gone.
    void SetUp() override {
        fs::create_directories(program / "invoices");
        fs::copy_file(norv::test::sourceDir() / "assets" / "invoices" / "invoice-background.png",
                      program / "invoices" / "invoice-background.png");
        norv::test::writeFile(dir / "settings.xml", "<Settings/>");
        database = std::make_unique<pole::Database>(dir / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time",
                                                    false);
        store = std::make_unique<pole::InvoiceStore>(*database);
        transfer->owner = &window;
        transfer->chooser = chooser;
        transfer->store = store.get();
        transfer->databaseFile = dir / "inspections.sqlite3";
        transfer->settingsFile = dir / "settings.xml";
        transfer->programFolder = program;
        transfer->classicTemplate = classicLayout;
        // Reads the picture from the program folder at each call, which lets a test delete the
        // file between two transfers. The design is changed in place: its layout becomes the
        // classic one carrying the hash of the picture just read.
        transfer->loadBackground = [this](rules::Design& design) {
            const BackgroundAsset background = localBackground(program);
            checkBackground(background);
            design = withBuiltInLayout(design, classicLayout(), background.hash);
            return background;
        };
        // The dialog is only borrowed. The answer coroutine awaits nothing, so it has finished
        // with the pointer by the time this callback returns its task.
        transfer->presenter = [this](pole::ui::ContentDialog& dialog) { return answer(&dialog); };
        transfer->requestName = [this](QString title) -> QCoro::Task<std::optional<std::string>> {
            nameTitles.push_back(title.toStdString());
            co_return newName;
        };
        transfer->message = [this](const std::string& text) { messages.push_back(text); };
    }

    // Flattens a dialog into one string that a test can compare whole: title, colon, label texts,
    // then the buttons as [primary|secondary|close]. A message with only a close button therefore
    // ends in "[||Dismiss]". The result is the next queued answer, or None when the queue is
    // empty, which is also what Cancel gives.
    QCoro::Task<ContentDialogResult> answer(pole::ui::ContentDialog* dialog) {
        std::string text = norv::test::titleOf(dialog).toStdString() + ":";
        for (QLabel* label : dialog->content()->findChildren<QLabel*>()) text += " " + label->text().toStdString();
        text += " [" + dialog->primaryButton()->accessibleName().toStdString() + "|" +
                dialog->secondaryButton()->accessibleName().toStdString() +
                "|" + dialog->closeButtonText().toStdString() + "]";
        dialogs.push_back(text);
        ContentDialogResult result = ContentDialogResult::None;
        if (!answers.empty()) {
            result = answers.front();
            answers.pop_front();
        }
        co_return result;
    }

    // A design that still names the built-in layout: mode "classic" and no background. An export
    // has to resolve it first, which is what makes the layout in the package differ from the one
    // given here. The id is fixed so that a test can tell whether an import took it over.
    rules::Design design(const std::string& label) {
        rules::Design d = norv::test::sampleDesign();
        d.id = "{11111111-2222-4333-8444-555555555555}";
        d.label = label;
        d.layout.mode = "classic";
        d.layout.background.clear();
        d.layout.width = 500;
        d.layout.capacity = 3;
        return d;
    }

    // The path is queued before the transfer starts because the chooser is asked while waitFor is
    // running.
    void exportDesign(const rules::Design& d, const fs::path& target) {
        chooser->answers.push_back(target);
        QCoro::waitFor(pole::ui::exportTemplate(transfer, d));
    }
    // Gives nullopt when the import was refused or cancelled; a refusal also leaves its reason in
    // messages.
    std::optional<pole::ui::ImportedTemplate> importFile(const fs::path& file) {
        chooser->answers.push_back(file);
        return QCoro::waitFor(pole::ui::importTemplate(transfer));
    }
    // Reads the rows straight from the database file instead of asking the store, so it shows what
    // was really written. Only the payload's length is listed, so two payloads of equal length
    // look the same here. The fixed order makes two results comparable as text.
    std::string designs() {
        return norv::test::sqlite(dir / "inspections.sqlite3",
                                  "SELECT design_id,label,published,length(payload),background_hash FROM "
                                  "invoice_designs ORDER BY design_id;");
    }

    norv::test::TempDir dir;
    // Initialised from dir, so it has to stay declared after it.
    fs::path program = dir / "program";
    QWidget window;
    std::unique_ptr<pole::Database> database;
    std::unique_ptr<pole::InvoiceStore> store;
    std::shared_ptr<norv::test::FakeFileChooser> chooser = std::make_shared<norv::test::FakeFileChooser>();
    std::shared_ptr<pole::ui::TemplateTransfer> transfer = std::make_shared<pole::ui::TemplateTransfer>();
    // Taken from the front, one for each dialog shown.
    std::deque<ContentDialogResult> answers;
    // What the name prompt returns; nullopt stands for a prompt that was closed without a name.
    std::optional<std::string> newName;
    std::vector<std::string> dialogs, messages, nameTitles;
};

TEST_F(TemplateTransferTest, ExportedPackageImportsAsANewDraft) {
    const fs::path file = dir / "Rates.NORVINVOICE";
    const rules::Design original = design("Pole rates");
    exportDesign(original, file);
    // The streamed part is evaluated only when the check fails, and then the vector has a first
    // element, so front() is never called on an empty one.
    EXPECT_TRUE(messages.empty()) << messages.front();
    ASSERT_EQ(chooser->requests.size(), 1u);
    const auto& request = chooser->requests[0];
    EXPECT_EQ(request.kind, pole::ui::FileRequest::Kind::Save);
    EXPECT_EQ(request.title, "Export invoice design");
    EXPECT_EQ(request.typeName, "DWKS NORV Invoice Design");
    EXPECT_EQ(request.patterns, QStringList{"*.norvinvoice"});
    EXPECT_EQ(request.defaultSuffix, "norvinvoice");
    // The proposed file name is fixed; the label "Pole rates" plays no part in it.
    EXPECT_EQ(request.proposedName, "Invoice design.norvinvoice");
    EXPECT_EQ(chooser->owners[0], &window);
    EXPECT_EQ(dialogs, std::vector<std::string>{"Design exported: " + file.string() + " [||Dismiss]"});
    EXPECT_EQ(designs(), "");  // export leaves the store alone

    // The package, judged by sqlite3: one row, the shipped background under its hash.
    const std::string hash = localBackground(program).hash;
    EXPECT_EQ(norv::test::sqlite(file, "SELECT application,format FROM norv_invoice; SELECT hash FROM "
                                       "norv_invoice_asset;"),
              "DWKS NORV Invoice Design|1\n" + hash + "\n");
    const TemplatePackage package = readPackage(file);
    // The package carries the resolved layout, not the reference to the built-in one: "classic"
    // went in and "bands" is stored.
    EXPECT_EQ(package.design.layout, withBuiltInLayout(original, classicLayout(), hash).layout);
    EXPECT_EQ(package.design.layout.mode, "bands");
    EXPECT_EQ(package.design.items, original.items);

    const auto imported = importFile(file);
    EXPECT_TRUE(messages.empty()) << messages.front();
    ASSERT_TRUE(imported);
    EXPECT_EQ(chooser->requests[1].kind, pole::ui::FileRequest::Kind::Open);
    EXPECT_EQ(chooser->requests[1].title, "Import invoice design");
    // The import gets an id of its own and starts unpublished, so it is a separate design from the
    // one that was exported.
    EXPECT_NE(imported->design.id, original.id);
    EXPECT_FALSE(imported->design.published);
    EXPECT_EQ(imported->design.label, "Pole rates");
    EXPECT_EQ(imported->design.items, original.items);
    EXPECT_EQ(imported->design.variables, original.variables);
    ASSERT_TRUE(imported->background);
    EXPECT_EQ(imported->background->hash, hash);
    EXPECT_EQ(dialogs.size(), 1u);  // no clash, no dialog
    // The returned design equals the stored one, so a caller can go on with it without loading it
    // again.
    EXPECT_EQ(store->listInvoiceDesigns(), std::vector<rules::Design>{imported->design});
}

// The same package is imported four times over a saved design of the same name, once for each way
// a person can answer. Names clash regardless of case and leading spaces: "  pole RATES" meets the
// saved "Pole rates".
TEST_F(TemplateTransferTest, NameClashDialogAnswers) {
    struct Case {
        const char* name;
        ContentDialogResult answer;
        std::optional<std::string> newName;
        bool imported;
    };
    const fs::path file = dir / "clash.norvinvoice";
    exportDesign(design("  pole RATES"), file);
    for (const Case& c : std::initializer_list<Case>{{"overwrite", ContentDialogResult::Primary, {}, true},
                                                     {"rename", ContentDialogResult::Secondary, "Rates 2024", true},
                                                     {"rename without name", ContentDialogResult::Secondary, {}, false},
                                                     {"cancel", ContentDialogResult::None, {}, false}}) {
        SCOPED_TRACE(c.name);
        // The database lives through all four cases, so what the previous one imported has to go
        // before the next one starts.
        for (const auto& stored : store->listInvoiceDesigns()) store->deleteInvoiceDesign(stored.id);
        rules::Design saved = design("Pole rates");
        // The id differs from the package's, so only the name can cause the clash.
        saved.id = "{AAAAAAAA-0000-4000-8000-000000000001}";
        // Cut to one item so that the item count at the end of the loop shows whose content was
        // kept: the package has the full sample list.
        saved.items.resize(1);
        saved = store->saveInvoiceDesign(withBuiltInLayout(saved, classicLayout(), ""), std::nullopt);
        // Taken after the save, so a case that imports nothing can be checked for leaving the rows
        // as they were.
        const std::string before = designs();
        dialogs.clear();
        nameTitles.clear();
        answers = {c.answer};
        newName = c.newName;

        const auto imported = importFile(file);
        EXPECT_TRUE(messages.empty());
        // Three spaces follow the colon: one is added by the answer helper, two belong to the
        // label, which the dialog shows untrimmed.
        EXPECT_EQ(dialogs, std::vector<std::string>{"Template name already exists:   pole RATES Overwrite the saved "
                                                    "template, rename this import, or cancel. "
                                                    "[Overwrite|Rename|Cancel]"});
        // Only Rename asks for a name, and it asks once even when none is then given.
        EXPECT_EQ(nameTitles.size(), c.answer == ContentDialogResult::Secondary ? 1u : 0u);
        if (!nameTitles.empty()) {
            EXPECT_EQ(nameTitles[0], "Rename imported template:");
        }
        ASSERT_EQ(imported.has_value(), c.imported);
        if (!c.imported) {
            EXPECT_EQ(designs(), before);
            continue;
        }
        const auto stored = store->listInvoiceDesigns();
        if (c.answer == ContentDialogResult::Primary) {
            // Overwriting keeps the saved design's id and replaces its content. The label comes
            // from the package with its outer spaces removed, so the store still holds one design.
            EXPECT_EQ(imported->design.id, saved.id);
            EXPECT_EQ(imported->design.label, "pole RATES");
            EXPECT_EQ(stored, std::vector<rules::Design>{imported->design});
        } else {
            EXPECT_NE(imported->design.id, saved.id);
            EXPECT_EQ(imported->design.label, "Rates 2024");
            ASSERT_EQ(stored.size(), 2u);
            // After a rename the saved design can still be loaded by its old name and is
            // unchanged.
            EXPECT_EQ(store->loadInvoiceDesign("Pole rates"), saved);
        }
        EXPECT_EQ(imported->design.items.size(), design("x").items.size());
    }
}

TEST_F(TemplateTransferTest, RefusedFilesAndMissingBackground) {
    // These links have the right extension but lead to application data, so the extension check
    // lets them through and the target itself has to be looked at.
    fs::create_symlink(dir / "settings.xml", dir / "settings.norvinvoice");
    fs::create_symlink(dir / "inspections.sqlite3", dir / "records.norvinvoice");
    norv::test::writeFile(program / "Customers.xml", "<Customers/>");
    // The mixed case is deliberate: the extension is accepted in any case, so this link must be
    // refused for what it points to.
    fs::create_symlink(program / "Customers.xml", dir / "customers.NorvInvoice");
    const std::string extension = "Use the .norvinvoice extension.";
    const std::string data = "Choose a filename other than application data.";
    struct Case {
        fs::path chosen;
        std::string message;
    };
    // The extension is judged first, so the real settings and database files get the extension
    // message although they are application data too. A file named just "norvinvoice" has no
    // extension at all. The last path has a "." in it, so the comparison cannot rest on the
    // spelling of the path.
    for (const Case& c : std::initializer_list<Case>{{dir / "design.xml", extension},
                                                     {dir / "inspections.sqlite3", extension},
                                                     {dir / "settings.xml", extension},
                                                     {dir / "norvinvoice", extension},
                                                     {dir / "settings.norvinvoice", data},
                                                     {dir / "records.norvinvoice", data},
                                                     {dir / "." / "customers.NorvInvoice", data}}) {
        SCOPED_TRACE(c.chosen.string());
        // Both directions must give the same single message for the same path.
        for (const bool exporting : {true, false}) {
            messages.clear();
            if (exporting) {
                exportDesign(design("A"), c.chosen);
            } else {
                EXPECT_FALSE(importFile(c.chosen));
            }
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
        }
    }
    // An export that followed a link would have written over these files.
    EXPECT_EQ(norv::test::readFile(dir / "settings.xml"), "<Settings/>");
    EXPECT_EQ(norv::test::readFile(program / "Customers.xml"), "<Customers/>");

    // A cancelled file dialog does nothing and asks nothing more.
    messages.clear();
    // Called directly because exportDesign would queue a path; an empty queue stands for the
    // cancelled file dialog.
    QCoro::waitFor(pole::ui::exportTemplate(transfer, design("A")));
    EXPECT_FALSE(QCoro::waitFor(pole::ui::importTemplate(transfer)));
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(messages.empty());

    // Without the shipped background neither direction works.
    exportDesign(design("A"), dir / "good.norvinvoice");
    // The good package was written while the picture still existed, so the import below can fail
    // only for want of the picture.
    fs::remove(program / "invoices" / "invoice-background.png");
    exportDesign(design("A"), dir / "other.norvinvoice");
    EXPECT_FALSE(importFile(dir / "good.norvinvoice"));
    const std::string missing = "A referenced image/drawing file is missing or unreadable.";
    // One message for the failed export and one for the failed import; the first export added
    // none.
    EXPECT_EQ(messages, (std::vector<std::string>{missing, missing}));
    // The refused export leaves no file under the chosen name.
    EXPECT_FALSE(fs::exists(dir / "other.norvinvoice"));
    EXPECT_EQ(designs(), "");
}

}  // namespace
