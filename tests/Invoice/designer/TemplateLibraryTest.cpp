/*
 * Drives the template library and the screens reached from it: creating, duplicating, renaming at
 * publication, deleting, previewing and leaving. The tests click buttons by name and answer the
 * dialogs, then compare the screen with the rows of invoice_designs. What they keep apart is the
 * template open in the designer, which can hold unsaved edits, and the stored one, which must not
 * change until publication or deletion. Within a test, later steps rely on the templates and the
 * screen left by earlier ones.
 */
#include "DesignerFixture.h"

#include "Invoice/InvoiceStore.h"
#include "Invoice/designer/ui/PdfPreviewPane.h"

namespace norv::test::designer {
namespace {

// The buttons that act on a selected template. They must be disabled while no row is selected,
// even when the library has templates.
const QStringList selectionButtons{"Open", "Duplicate", "Export", "Delete", "CREATE INVOICE"};

TEST_F(DesignerTest, EmptyLibraryOffersOnlyNewImportAndReturn) {
    EXPECT_NE(shownText(window.get(), "No invoice templates. Choose New blank or Import."), nullptr);
    for (const QString& name : selectionButtons) EXPECT_FALSE(enabled(name)) << name.toStdString();
    for (const char* name : {"New blank", "Import", "Return"}) EXPECT_TRUE(enabled(name)) << name;
    click("Return");
    EXPECT_EQ(backCalls, 1);
}

TEST_F(DesignerTest, AnUnreadableStoredTemplateLeavesTheReasonAndTheWayBack) {
    click("New blank");
    accept("Name new template:", "Main rates");
    addItem("Inspection fee");
    click("Publish");
    accept("Publish invoice design", "Main rates");
    ASSERT_EQ(sql("SELECT count(*) FROM invoice_designs;"), "1\n");
    // Damages the payload alone, behind the designer's back. The row keeps its id and label, so
    // the library still has a template to read and fails on its content. This is why the test
    // publishes a template first.
    sql("UPDATE invoice_designs SET payload='not a design';");

    click("BACK");
    const QLabel* reason = window->findChild<QLabel*>("failure");
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->text().startsWith("Invoice templates cannot be read: ")) << reason->text().toStdString();
    ASSERT_NE(templates(), nullptr);
    EXPECT_EQ(templates()->count(), 0);
    // The list is empty because reading failed, not because nothing is stored, so the usual hint
    // for an empty library must not appear beside the reason.
    EXPECT_EQ(shownText(window.get(), "No invoice templates. Choose New blank or Import."), nullptr);
    for (const char* name : {"New blank", "Import", "Return"}) EXPECT_TRUE(enabled(name)) << name;
    click("Return");
    EXPECT_EQ(backCalls, 1);
}

TEST_F(DesignerTest, TemplatesAreCreatedDuplicatedRenamedPublishedAndDeleted) {
    // New blank: nothing is stored until it is published.
    click("New blank");
    // The spaces around the name are deliberate; the publish dialog further down has to show it
    // without them.
    accept("Name new template:", "  Main rates ");
    EXPECT_EQ(stateLine(), "Unsaved");
    EXPECT_EQ(sql("SELECT count(*) FROM invoice_designs;"), "0\n");
    EXPECT_FALSE(enabled("Publish")) << "a template without items cannot be published";

    addItem("Inspection fee");
    click("Publish");
    {
        // Inspects the dialog without closing it. The accept() that follows the block finds the
        // same dialog still open and answers it.
        ContentDialog* dialog = waitForDialog("Publish invoice design");
        ASSERT_NE(nameBox(dialog), nullptr);
        EXPECT_EQ(nameBox(dialog)->text(), "Main rates") << "the accepted name is trimmed";
        EXPECT_TRUE(dialog->primaryButton()->isEnabled()) << "its own name does not clash";
    }
    accept("Publish invoice design", "Main rates");
    EXPECT_EQ(stateLine(), "Published");
    EXPECT_EQ(sql("SELECT label, published FROM invoice_designs;"), "Main rates|1\n");
    // Returns the id without the newline that sql() puts after a row, or an empty string when no
    // template has the label. The label goes into the statement as it is, so it must not contain a
    // single quote.
    const auto storedId = [this](const std::string& label) {
        std::string id = sql("SELECT design_id FROM invoice_designs WHERE label='" + label + "';");
        if (!id.empty() && id.back() == '\n') id.pop_back();
        return id;
    };
    const std::string mainId = storedId("Main rates");
    EXPECT_EQ(mainId.size(), 38u) << "stored under an identifier of its own";

    // Duplicate: the source's name clashes (the copy has no id yet), in any case.
    click("BACK");
    ASSERT_NE(templates(), nullptr);
    ASSERT_EQ(templates()->count(), 1);
    // Coming back to the library selects nothing, although the list now has a row; the buttons
    // wait for select().
    for (const QString& name : selectionButtons) EXPECT_FALSE(enabled(name)) << name.toStdString();
    select(0);
    for (const QString& name : selectionButtons) EXPECT_TRUE(enabled(name)) << name.toStdString();
    click("Duplicate");
    {
        ContentDialog* dialog = waitForDialog("Name duplicate template:");
        QLineEdit* box = nameBox(dialog);
        ASSERT_NE(box, nullptr);
        retype(box, "MAIN RATES");
        EXPECT_EQ(refusal(dialog), "A template with this name already exists.");
        EXPECT_FALSE(dialog->primaryButton()->isEnabled());
    }
    // Answers the prompt that has just refused the clashing name, which shows that a refusal does
    // not end the dialog.
    accept("Name duplicate template:", "Storm rates");
    EXPECT_EQ(stateLine(), "Unsaved");
    ASSERT_NE(named<QListWidget>(window.get(), "Invoice items"), nullptr);
    ASSERT_EQ(named<QListWidget>(window.get(), "Invoice items")->count(), 1)
        << "the duplicate copies the source's items";
    click("Publish");
    accept("Publish invoice design", "Storm rates");
    const std::string stormId = storedId("Storm rates");
    EXPECT_NE(stormId, mainId);
    // Looked up by id, so the label and the published mark are known to belong to the duplicate
    // and not to its source.
    EXPECT_EQ(sql("SELECT label, published FROM invoice_designs WHERE design_id='" + stormId + "';"),
              "Storm rates|1\n");
    EXPECT_EQ(sql("SELECT count(*) FROM invoice_designs WHERE design_id='" + mainId + "';"), "1\n")
        << "the source stays stored";

    // Rename at publication: another template's name clashes, a new one is taken.
    addItem("Storm surcharge");
    EXPECT_EQ(stateLine(), "Unsaved");
    click("Publish");
    {
        ContentDialog* dialog = waitForDialog("Publish invoice design");
        retype(nameBox(dialog), "main rates");
        EXPECT_EQ(refusal(dialog), "A template with this name already exists.");
        EXPECT_FALSE(dialog->primaryButton()->isEnabled());
    }
    accept("Publish invoice design", "Renamed rates");
    // The id still leads to the row under its new label and the count below stays at two, so
    // publishing under another name renames the template instead of storing a third.
    EXPECT_EQ(sql("SELECT label FROM invoice_designs WHERE design_id='" + stormId + "';"), "Renamed rates\n");
    EXPECT_EQ(sql("SELECT count(*) FROM invoice_designs;"), "2\n");
    EXPECT_FALSE(enabled("Undo")) << "publishing starts a new history";

    // Delete the renamed one (second by name).
    click("BACK");
    ASSERT_EQ(templates()->count(), 2);
    select(1);
    click("Delete");
    ContentDialog* confirm = waitForDialog("Delete invoice design?");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->primaryButton(), Qt::LeftButton);
    waitForNoDialog();
    // Names the survivor by id and label, which shows that the selected row was the one deleted.
    EXPECT_EQ(sql("SELECT design_id, label FROM invoice_designs;"), mainId + "|Main rates\n");
    ASSERT_NE(templates(), nullptr);
    EXPECT_EQ(templates()->count(), 1);
}

TEST_F(DesignerTest, CreateInvoiceLoadsTheTemplateForThePreviewOnly) {
    const pole::invoice::rules::Design stored = storeTemplate("Billing", "Fee");
    writeCustomers();
    // Another template open with an unsaved edit.
    pole::invoice::rules::Design other;
    other.id = pole::invoice::newId();
    other.label = "Edited";
    ASSERT_TRUE(designer->open(other, false));
    addItem("Edited fee");
    // Makes sure there is an unsaved edit to lose; without it the later check that nothing is
    // unsaved would prove nothing.
    ASSERT_TRUE(designer->holdsClose());
    // Called directly because the BACK button would first ask about the unsaved edit.
    designer->library();
    select(0);
    click("CREATE INVOICE");
    ContentDialog* options = waitForDialog("Invoice options");
    ASSERT_NE(options, nullptr);
    // Checked while the options are still open: by then the stored template has already taken the
    // place of the edited one.
    EXPECT_FALSE(designer->holdsClose()) << "nothing unsaved";
    // Undo belongs to the editor screen, so its absence tells that the editor has been skipped.
    EXPECT_EQ(named<QPushButton>(window.get(), "Undo"), nullptr) << "the template editor is not shown first";
    chooseInvoiceOptions(0, "INV-1");
    ASSERT_TRUE(driving::waitUntil([this] { return shownText(window.get(), "Invoice preview") != nullptr; }));
    EXPECT_NE(shownText(window.get(), "0 saved inspections - Billing"), nullptr);
    // Leads to the editor for the first time since CREATE INVOICE, where the items show which
    // template was loaded.
    click("Back to design");
    QListWidget* items = named<QListWidget>(window.get(), "Invoice items");
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->count(), 1);
    EXPECT_EQ(items->item(0)->data(Qt::AccessibleTextRole).toString().toStdString(), stored.items[0].description)
        << "the stored template is open";
    EXPECT_FALSE(enabled("Undo")) << "with a fresh history";
}

TEST_F(DesignerTest, PreviewPdfsGoWithEachScreenAndWithTheDesigner) {
    storeTemplate("Billing", "Fee");
    designer->library();
    select(0);
    click("Open");
    // Waits until the preview is drawn and returns the path of its file. If there is not exactly
    // one file, the path is empty, and the ASSERT on fs::exists() that follows each call stops the
    // test.
    const auto shownPdf = [this] {
        pole::ui::PdfPreviewPane* pane = pdfPane();
        EXPECT_TRUE(driving::waitUntil([pane] { return pane && norv::test::paneStatus(pane) == "Page 1 of 1"; }));
        const std::vector<fs::path> files = previewFiles();
        EXPECT_EQ(files.size(), 1u) << "one preview PDF at a time";
        return files.size() == 1 ? files.front() : fs::path();
    };
    const fs::path first = shownPdf();
    ASSERT_TRUE(fs::exists(first));
    click("Items");
    // Looked at right after the click, with no waiting in between, so a deletion put off until
    // later would fail here.
    EXPECT_FALSE(fs::exists(first)) << "a new screen deletes the former PDF at once";
    const fs::path second = shownPdf();
    ASSERT_TRUE(fs::exists(second));
    // Drops the fixture's reference. The PDF has to be gone when this returns, which requires that
    // nothing else keeps the designer alive.
    designer.reset();
    EXPECT_FALSE(fs::exists(second));
}

// What the name prompt says about each typed name.
TEST_F(DesignerTest, NamePromptFollowsTheNameRules) {
    storeTemplate("Élan rates", "Fee");

    const QString invalid = "Enter a unique name (1-80 UTF-8 bytes).";
    const QString clash = "A template with this name already exists.";
    // An empty message means the name is accepted. The limit counts bytes, not characters: 80
    // times "a" is 80 bytes and 40 times "é" is also 80, at two bytes each, while 41 times "é"
    // makes 82 and is refused. A tab inside the name is refused as well. The clash rows show that
    // case, including that of "É", and surrounding spaces are ignored in the comparison.
    const struct {
        QString typed;
        QString message;
    } cases[] = {
        {"", invalid},
        {"   ", invalid},
        {QString(80, QChar(u'a')), ""},
        {QString(40, QChar(u'é')), ""},
        {QString(41, QChar(u'é')), invalid},
        {QStringLiteral("tab\there"), invalid},
        {QStringLiteral("élan RATES"), clash},
        {QStringLiteral(" Élan rates  "), clash},
        {QStringLiteral("Élan rates 2"), ""},
    };
    click("New blank");
    ContentDialog* dialog = waitForDialog("Name new template:");
    ASSERT_NE(dialog, nullptr);
    QLineEdit* box = nameBox(dialog);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(refusal(dialog), invalid) << "checked before the dialog shows";
    EXPECT_FALSE(dialog->primaryButton()->isEnabled());
    // QLineEdit counts UTF-16 units, so the box alone cannot keep the byte limit: 41 times "é"
    // fits into it and still has to be refused by the message.
    EXPECT_EQ(box->maxLength(), 80);
    // All rows use the same open dialog, so an accepted name that follows a refused one also shows
    // that the message is cleared and the button enabled again.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed.toStdString());
        box->setText(row.typed);
        EXPECT_EQ(refusal(dialog), row.message);
        EXPECT_EQ(dialog->primaryButton()->isEnabled(), row.message.isEmpty());
    }
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    waitForNoDialog();
    EXPECT_NE(templates(), nullptr) << "cancelling stays in the library";
}

TEST_F(DesignerTest, LeavingUnsavedEditsAsksFirst) {
    click("New blank");
    accept("Name new template:", "Draft rates");
    // A named template without items already counts as unsaved, so the question comes even though
    // nothing has been added.
    click("BACK");
    ContentDialog* dialog = waitForDialog("Leave unsaved changes?");
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);  // Stay
    waitForNoDialog();
    EXPECT_EQ(stateLine(), "Unsaved");
    click("BACK");
    dialog = waitForDialog("Leave unsaved changes?");
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);  // Leave
    waitForNoDialog();
    EXPECT_NE(templates(), nullptr);
    // Leaving discards the template; it was never published, so no row exists.
    EXPECT_EQ(sql("SELECT count(*) FROM invoice_designs;"), "0\n");
}

TEST_F(DesignerTest, ActionsWaitWhileBusyAndFailuresReachTheMessage) {
    // The designer counts as busy from here until releaseFinalInvoice().
    holdFinalInvoice(1);
    designer->library();
    click("New blank");
    EXPECT_EQ(openDialog(), nullptr) << "a click while busy runs nothing";

    // Starts as true so that the expected false has to come from confirmLeave(). A call still
    // waiting for an answer would leave it true and fail the check.
    bool confirmed = true;
    // The designer is passed as a parameter and not captured: parameters are copied into the
    // coroutine frame, while captures would vanish with the temporary lambda at the end of this
    // statement. answer refers to the local variable, which must outlive the coroutine.
    [](std::shared_ptr<pole::ui::InvoiceDesigner> shown, bool& answer) -> pole::Detached {
        answer = co_await shown->confirmLeave();
    }(designer, confirmed);
    EXPECT_FALSE(confirmed) << "leaving while busy is refused without a question";
    EXPECT_EQ(openDialog(), nullptr);
    releaseFinalInvoice();

    // A missing background stops opening and says why.
    fs::remove(program / "invoices" / "invoice-background.png");
    click("New blank");
    ContentDialog* prompt = waitForDialog("Name new template:");
    ASSERT_NE(prompt, nullptr);
    retype(nameBox(prompt), "No background");
    QTest::mouseClick(prompt->primaryButton(), Qt::LeftButton);
    // The prompt for the name still opens and accepts its answer; the failure appears afterwards,
    // when the new template is about to be opened.
    ContentDialog* dialog = waitForDialog("Invoice designer");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->closeButtonText(), "Dismiss");
    EXPECT_NE(templates(), nullptr) << "the library stays";
}

}  // namespace
}  // namespace norv::test::designer
