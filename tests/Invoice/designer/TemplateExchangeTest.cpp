/*
 * Drives export and import of templates through the designer's own buttons and dialogs, with a
 * fake chooser supplying the file paths. The first test exports a template, changes the stored one
 * and imports the package three times, once for each answer to the name clash; each step builds on
 * the rows left by the one before, so their order is fixed. The second covers a cancelled chooser,
 * an unsuitable extension and an export aimed at the database. Results are read both from the
 * screens and straight from invoice_designs.
 */
#include "DesignerFixture.h"

namespace norv::test::designer {
namespace {

class TemplateExchangeTest : public DesignerTest {
protected:
    // Gives one "id|label" line per stored template, sorted by label, so the whole table can be
    // compared as one string before and after a step.
    std::string designs() const { return sql("SELECT design_id, label FROM invoice_designs ORDER BY label;"); }
    ContentDialog* clashDialog() { return waitForDialog("Template name already exists"); }
    // Made as the designer's own dialogs: as wide as the window less 24 at
    // most, the primary button green.
    void expectDesignerDialog(ContentDialog* dialog) {
        EXPECT_EQ(dialog->maximumWidth(), window->width() - 24) << norv::test::titleOf(dialog).toStdString();
        EXPECT_TRUE(dialog->primaryButton()->styleSheet().contains("#147337")) << norv::test::titleOf(dialog).toStdString();
    }

    // Written by the export and read by the three imports. The initialiser can use env because the
    // base class is already constructed.
    fs::path package = env / "rates.norvinvoice";
};

TEST_F(TemplateExchangeTest, ExportedTemplateComesBackAndClashesAreSettled) {
    const auto stored = storeTemplate("Main rates", "Inspection fee");
    designer->library();
    // The answer has to be queued before the click that opens the chooser, here and at each
    // import.
    chooser->answers = {package};
    select(0);
    click("Export");
    ContentDialog* exported = waitForDialog("Design exported");
    ASSERT_NE(exported, nullptr);
    expectDesignerDialog(exported);
    exported->reject();
    waitForNoDialog();
    ASSERT_TRUE(fs::exists(package));
    EXPECT_EQ(chooser->requests.back().title, "Export invoice design");
    // The package is a template package another program can read.
    EXPECT_EQ(sqlite(package, "SELECT count(*) FROM norv_invoice;"), "1\n");

    // The saved template changes after the export.
    pole::invoice::rules::Design changed = stored;
    changed.items[0].description = "Changed fee";
    // saveInvoiceDesign() takes a background along with the design, and the opened state supplies
    // both. changed is a copy of stored and keeps its id, so the save replaces the row instead of
    // adding a second one.
    pole::invoice::DesignerState saving(program.path());
    saving.open(changed);
    templateStore().saveInvoiceDesign(saving.design(), saving.background());
    designer->library();
    // Reads the store again at each call, so it shows the current row. The result is dereferenced
    // unchecked: a template named "Main rates" must be stored whenever this is called.
    const auto savedFee = [this] { return templateStore().loadInvoiceDesign("Main rates")->items.at(0).description; };

    // Importing the same name: Cancel, then Overwrite, then Rename.
    chooser->answers = {package};
    click("Import");
    ContentDialog* clash = clashDialog();
    ASSERT_NE(clash, nullptr);
    EXPECT_EQ(named<QPushButton>(clash, "Overwrite"), clash->primaryButton());
    EXPECT_EQ(named<QPushButton>(clash, "Rename"), clash->secondaryButton());
    EXPECT_EQ(clash->closeButtonText(), "Cancel");
    expectDesignerDialog(clash);
    QTest::mouseClick(clash->closeButton(), Qt::LeftButton);
    waitForNoDialog();
    // Kept as the reference for the later steps: Overwrite must leave this string as it is, and
    // Rename must add one line to it.
    const std::string before = designs();
    EXPECT_EQ(before, stored.id + "|Main rates\n");
    EXPECT_EQ(savedFee(), "Changed fee") << "Cancel changes nothing";
    EXPECT_NE(templates(), nullptr) << "and stays in the library";

    // What belonged to the template open before goes with it.
    pole::invoice::rules::Design earlier;
    earlier.id = pole::invoice::newId();
    earlier.label = "Earlier";
    // Three items, so that the third can be selected. The imported template has a single item, and
    // a selection carried over from here would point past its end; the check for row 0 after the
    // import depends on this difference.
    earlier.items = fixedFees(3, "Earlier fee ", 100);
    ASSERT_TRUE(designer->open(earlier, false));
    QCoreApplication::processEvents();
    QListWidget* items = named<QListWidget>(window.get(), "Invoice items");
    ASSERT_NE(items, nullptr);
    QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->visualItemRect(items->item(2)).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(items->currentRow(), 2);
    designer->library();
    chooser->answers = {package};
    click("Import");
    clash = clashDialog();
    ASSERT_NE(clash, nullptr);
    QTest::mouseClick(clash->primaryButton(), Qt::LeftButton);
    waitForNoDialog();
    ASSERT_TRUE(QTest::qWaitFor([this] { return named<QListWidget>(window.get(), "Invoice items") != nullptr; },
                                waitMs));
    EXPECT_EQ(designs(), before) << "replaced under the same identity";
    // The package was written before the fee was changed, so overwriting brings the old
    // description back.
    EXPECT_EQ(savedFee(), "Inspection fee");
    // The import has already stored the template, so nothing is unsaved, yet it is not published
    // until the step below.
    EXPECT_EQ(stateLine(), "Draft");
    EXPECT_FALSE(designer->holdsClose()) << "nothing unsaved";
    EXPECT_EQ(named<QListWidget>(window.get(), "Invoice items")->currentRow(), 0);
    click("Publish");
    accept("Publish invoice design", "Main rates");
    EXPECT_EQ(designs(), before) << "Overwrite keeps the saved template's identity";

    click("BACK");
    chooser->answers = {package};
    click("Import");
    clash = clashDialog();
    ASSERT_NE(clash, nullptr);
    QTest::mouseClick(clash->secondaryButton(), Qt::LeftButton);
    // Rename does not choose a name itself; a second prompt asks for it.
    accept("Rename imported template:", "Main rates copy");
    ASSERT_TRUE(QTest::qWaitFor([this] { return named<QListWidget>(window.get(), "Invoice items") != nullptr; },
                                waitMs));
    // sql() ends the row with a newline, which pop_back() removes below. The check for an empty
    // string has to come first, as pop_back() on one is undefined.
    std::string copyId = sql("SELECT design_id FROM invoice_designs WHERE label='Main rates copy';");
    ASSERT_FALSE(copyId.empty());
    copyId.pop_back();
    EXPECT_NE(copyId, stored.id);
    // "Main rates" sorts ahead of "Main rates copy", so the new row must follow the old text
    // directly.
    EXPECT_EQ(designs(), before + copyId + "|Main rates copy\n");
    QListWidget* copied = named<QListWidget>(window.get(), "Invoice items");
    ASSERT_EQ(copied->count(), 1);
    EXPECT_EQ(copied->item(0)->data(Qt::AccessibleTextRole).toString(), "Inspection fee");
}

TEST_F(TemplateExchangeTest, RefusedAndCancelledFiles) {
    storeTemplate("Main rates", "Inspection fee");
    designer->library();
    // nullopt stands for a file dialog closed without a choice.
    chooser->answers = {std::nullopt};
    click("Import");
    QCoreApplication::processEvents();
    EXPECT_EQ(openDialog(), nullptr) << "a cancelled file dialog is the end";

    // The file is never created, so the refusal has to come from the name alone.
    chooser->answers = {env / "rates.xml"};
    click("Import");
    ContentDialog* refusal = waitForDialog("Invoice designer");
    ASSERT_NE(refusal, nullptr);
    EXPECT_TRUE(refusal->findChild<QLabel*>() && shownText(refusal, "Use the .norvinvoice extension."));
    refusal->reject();
    waitForNoDialog();

    // The link has the right extension, in capitals, and a path unlike that of the database. The
    // refusal therefore shows that the export looks at what the link leads to, not just at the
    // name chosen.
    const fs::path link = env / "database.NORVINVOICE";
    fs::create_symlink(databaseFile(), link);
    chooser->answers = {link};
    select(0);
    click("Export");
    refusal = waitForDialog("Invoice designer");
    ASSERT_NE(refusal, nullptr);
    EXPECT_TRUE(shownText(refusal, "Choose a filename other than application data."));
    refusal->reject();
    waitForNoDialog();
    // SQLite answers quick_check with the single row "ok" when it finds no damage.
    EXPECT_EQ(sql("PRAGMA quick_check;"), "ok\n") << "the database is untouched";
}

}  // namespace
}  // namespace norv::test::designer
