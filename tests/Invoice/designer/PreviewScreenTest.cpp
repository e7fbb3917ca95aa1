/*
 * Drives the invoice preview through the real designer window: a design and inspection records go
 * in, the options dialog asks for customer, date and number, and the preview shows priced lines
 * beside a paged PDF. The fixture's records and design are matched to each other, so the expected
 * amounts and explanations follow from both and must be changed together. Screens and dialogs
 * appear after the click that asks for them, which is why the tests wait for a title or text
 * before touching a widget. Layouts are checked at a narrow window size as well as the first one.
 */
#include "DesignerFixture.h"
#include "Invoice/designer/ui/DesignerControls.h"
#include "ScreenTest.h"

#include "Invoice/InvoicePdf.h"
#include "Invoice/designer/ui/PdfPreviewPane.h"
#include "Invoice/designer/ui/PreviewOptionsDialog.h"
#include "TouchLayout.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QTableView>


namespace norv::test::designer {
namespace {

using pole::invoice::rules::Charge;
using pole::invoice::rules::Condition;
using pole::invoice::rules::Design;

// Supplies the records and the design that the preview tests bill. The record notes and methods
// are chosen to hit different outcomes of the "bore" item's include and exclude conditions.
class PreviewScreenTest : public DesignerTest {
protected:
    // Four completed records of the customer: one counted, one of another
    // method, one excluded by its notes and one without notes (the exclude
    // rule cannot tell), and a draft; answers their ids in that order.
    std::vector<std::int64_t> saveRecords() {
        struct Stored {
            const char* pole;
            bool completed;
            std::set<std::string> methods;
            const char* notes;
        };
        // Against the "bore" item, P-1 is included, P-2 fails the method condition, P-3 has "void"
        // in its notes, and P-4 has the method but no notes to judge. The order matters, since the
        // explanation checks use the returned ids by position.
        const Stored stored[] = {{"P-1", true, {"Sound & Bore"}, "first visit"},
                                 {"P-2", true, {"Visual"}, ""},
                                 {"P-3", true, {"Sound & Bore"}, "void pole"},
                                 {"P-4", true, {"Sound & Bore"}, ""},
                                 {"P-5", false, {"Sound & Bore"}, "draft"}};
        std::vector<std::int64_t> ids;
        for (const Stored& s : stored) {
            pole::Inspection record = database->createInspection();
            record.header.customer = "Fenby Power & Light";
            record.header.job_number = "J-7";
            record.header.inspector = "Tester";
            record.header.weather = "Sunny 8mph-NW 61F";
            record.header.location = "County Rd 4";
            record.pole_number = s.pole;
            record.inspection_methods = s.methods;
            record.notes = s.notes;
            record.fields = {{"vintage", "1975"}, {"species", "SP"}, {"preservative", "CCA"},
                             {"class", "4"},      {"original", "40"}, {"height", "40"}};
            // Completing a record is what makes it a source for the invoice; P-5 is merely saved
            // and must stay out of the count and the explanations.
            if (s.completed) {
                database->completeInspection(record);
            } else {
                database->saveInspection(record);
            }
            ids.push_back(record.id);
        }
        return ids;
    }
    // A unit item counting sound and bore records (not those noted void),
    // a trip charge, `fees` more fixed fees and a tax on the taxable ones.
    Design design(int fees, bool published) {
        Design made;
        made.id = pole::invoice::newId();
        made.label = "District billing";
        made.published = published;
        Charge bore;
        bore.id = "bore";
        bore.description = "Sound & bore inspection";
        bore.cents = 1850;
        bore.taxable = true;
        // The method must be present for a record to count, and a note containing "void" takes it
        // out again even though the method matches, as with P-3.
        bore.include = Condition("all", {Condition::leaf("has", "methods", "Sound & Bore")});
        bore.exclude = Condition("any", {Condition::leaf("contains", "notes", "void")});
        Charge trip;
        trip.id = "trip";
        trip.description = "Trip charge";
        trip.kind = "fixed";
        trip.cents = 12500;
        trip.taxable = true;
        made.items = {bore, trip};
        for (int i = 0; i < fees; ++i) {
            Charge fee;
            fee.id = "fee" + std::to_string(i);
            fee.description = "Standby day " + std::to_string(i + 1);
            // The fees are left without the taxable mark, so they raise the total but not the
            // basis of the tax.
            fee.kind = "fixed";
            fee.cents = 1000;
            made.items.push_back(fee);
        }
        Charge tax;
        tax.id = "tax";
        tax.description = "Sales tax";
        tax.kind = "percentage";
        // The rate is in hundredths of a percent, so 825 is the 8.25% shown on the line.
        tax.rateBps = 825;
        made.items.push_back(tax);
        return made;
    }
    QPushButton* lineButton(const QString& name) {
        // Pending events run first, so that a screen still being filled has its buttons before the
        // search. The name holds both rows of the button, title and amount, separated by a line
        // break.
        QCoreApplication::processEvents();
        return named<QPushButton>(window.get(), name);
    }
    // The names of the buttons shown, for a failure's message.
    std::string buttons() {
        QStringList names;
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->isVisible()) names << button->accessibleName();
        }
        return names.join(" | ").toStdString();
    }
};

TEST_F(PreviewScreenTest, OptionsThenLinesTotalExplanationsAndPages) {
    const std::vector<std::int64_t> ids = saveRecords();
    writeCustomers();
    pole::invoice::DesignerState stored(program.path());
    // Twelve fees make the line list long enough for a second PDF page, which the paging checks
    // below depend on. The design is published, so the draft note must be absent.
    stored.open(design(12, true));
    // The design has to be in the store before library() shows the list, because select(0) takes
    // its first entry.
    templateStore().saveInvoiceDesign(stored.design(), stored.background());
    designer->library();
    select(0);
    click("CREATE INVOICE");

    ContentDialog* options = waitForDialog("Invoice options");
    ASSERT_NE(options, nullptr);
    auto* customers = named<QComboBox>(options, "Customer");
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(customers->currentText(), "Fenby Power & Light") << "the first customer is chosen";
    EXPECT_EQ(customers->count(), 2);
    EXPECT_FALSE(options->primaryButton()->isEnabled()) << "no date or number yet";
    expectTouchLayout(options, options, options, "options");
    norv::test::screenshot(QStringLiteral("preview-options-1280x800"));
    named<QDateEdit>(options, "Invoice Date")->setDate(QDate(2024, 3, 4));
    EXPECT_TRUE(shownText(options, "Monday, March 4, 2024"));
    QLineEdit* number = named<QLineEdit>(options, "Invoice Number");
    // The date is already set here, so a button that stays disabled can be put down to the number
    // alone.
    for (const QString& refused : {QStringLiteral("   "), QStringLiteral("A\tB")}) {
        number->setText(refused);
        EXPECT_FALSE(options->primaryButton()->isEnabled()) << refused.toStdString();
    }
    // The field stops at 64 characters, which is tighter than the 128 that the acceptance rule
    // itself allows.
    EXPECT_EQ(number->maxLength(), 64);
    number->setText("INV-1001");
    EXPECT_TRUE(options->primaryButton()->isEnabled());
    QTest::mouseClick(options->primaryButton(), Qt::LeftButton);

    ASSERT_TRUE(driving::waitUntil([this] { return shownText(window.get(), "Invoice preview") != nullptr; }));
    EXPECT_FALSE(designer->holdsClose()) << "not busy, nothing unsaved";
    EXPECT_TRUE(shownText(window.get(), "Fenby Power & Light\nMonday, March 4, 2024\nInvoice # INV-1001"));
    // The count covers completed records, whether or not an item bills them: P-2, P-3 and P-4 add
    // nothing to the sound and bore line but are still among the 4.
    EXPECT_TRUE(shownText(window.get(), "4 saved inspections - District billing")) << "the draft is not used";
    EXPECT_FALSE(shownText(window.get(), "Draft design - Publish it before generating a final invoice."));
    // 18.50 + 125.00 + 12 x 10.00 of which 143.50 taxable at 8.25 %: 11.84.
    ASSERT_NE(lineButton("Sound & bore inspection\n1 x $18.50 = $18.50"), nullptr) << buttons();
    EXPECT_NE(lineButton("Trip charge\nOne-time = $125.00"), nullptr);
    // The basis is 18.50 + 125.00 = 143.50, and 8.25% of it is 11.83875, rounded to 11.84.
    EXPECT_NE(lineButton("Sales tax\n8.25% of $143.50 = $11.84"), nullptr) << buttons();
    // 18.50 + 125.00 + 120.00 + 11.84 = 275.34.
    EXPECT_TRUE(shownText(window.get(), "Total: $275.34"));

    // The pane pages through the invoice's PDF.
    pole::ui::PdfPreviewPane* pane = pdfPane();
    ASSERT_NE(pane, nullptr);
    // The page status is awaited because the document may not be ready when the preview text
    // appears; the buttons are judged after that.
    ASSERT_TRUE(driving::waitUntil([pane] { return norv::test::paneStatus(pane) == "Page 1 of 2"; }));
    QPushButton* previous = pageButton("Previous page");
    QPushButton* next = pageButton("Next page");
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(next, nullptr);
    // Each button is disabled at its end of the document: there is nothing before page 1 and
    // nothing after page 2.
    EXPECT_FALSE(previous->isEnabled());
    next->click();
    ASSERT_TRUE(driving::waitUntil([pane] { return norv::test::paneStatus(pane) == "Page 2 of 2"; }));
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    norv::test::screenshot(QStringLiteral("preview-1280x800"));

    // A line explains itself record by record.
    QTest::mouseClick(lineButton("Sound & bore inspection\n1 x $18.50 = $18.50"), Qt::LeftButton);
    ContentDialog* explanation = waitForDialog("Sound & bore inspection");
    ASSERT_NE(explanation, nullptr);
    const QStringList texts = dialogTexts(explanation);
    // Matches a whole text of the dialog, not part of one, so the record line and its outcome must
    // agree exactly, line break included.
    const auto has = [&texts](const std::string& text) { return texts.contains(QString::fromStdString(text)); };
    EXPECT_TRUE(has("Quantity 1 - $18.50")) << texts.join("|").toStdString();
    // The units of the four records add up to the quantity of 1 in the heading: one included
    // record and three that give 0 for different reasons.
    EXPECT_TRUE(has("Record " + std::to_string(ids[0]) + " - Pole P-1\nIncluded - Units 1"));
    EXPECT_TRUE(has("Record " + std::to_string(ids[1]) + " - Pole P-2\nNo match - Units 0"));
    EXPECT_TRUE(has("Record " + std::to_string(ids[2]) + " - Pole P-3\nExcluded - Units 0"));
    EXPECT_TRUE(has("Record " + std::to_string(ids[3]) + " - Pole P-4\nMissing rule data - Units 0"));
    // The texts are joined first because a list lookup compares whole entries and would miss P-5
    // inside a longer line.
    EXPECT_FALSE(texts.join("|").contains("P-5")) << "the draft is no source";
    norv::test::screenshot(QStringLiteral("explanation-1280x800"));
    explanation->reject();
    waitForNoDialog();

    click("View PDF");
    // The page number is part of the dialog's title, so waiting for the new title is also the
    // proof that the primary button turned the page.
    ContentDialog* viewer = waitForDialog("Invoice - page 1 / 2");
    ASSERT_NE(viewer, nullptr);
    QTest::mouseClick(viewer->primaryButton(), Qt::LeftButton);
    viewer = waitForDialog("Invoice - page 2 / 2");
    ASSERT_NE(viewer, nullptr);
    viewer->reject();
    waitForNoDialog();

    // On a handheld the lines come first and the PDF under them.
    window->resize(390, 844);
    // A resize can take effect later than the call, so the new size is awaited before the layout
    // is built and measured.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->size() == QSize(390, 844); }, waitMs));
    // Going back and previewing again builds the screen anew at the narrow width; the pane and the
    // halves are therefore looked up again rather than reused from above.
    click("Back to design");
    EXPECT_NE(named<QListWidget>(window.get(), "Invoice items"), nullptr);
    click("Preview");
    chooseInvoiceOptions(0, "INV-1001");
    ASSERT_TRUE(driving::waitUntil([this] { return shownText(window.get(), "Invoice preview") != nullptr; }));
    pane = pdfPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(driving::waitUntil([pane] { return norv::test::paneStatus(pane) == "Page 1 of 2"; }));
    QScrollArea* lines = splitHalf("Design controls");
    QScrollArea* pdf = splitHalf("Invoice pane");
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(pdf, nullptr);
    // An equal left edge together with a smaller top means the halves are stacked, with the lines
    // above the PDF.
    EXPECT_EQ(lines->geometry().left(), pdf->geometry().left()) << "one above the other";
    EXPECT_LT(lines->geometry().top(), pdf->geometry().top());
    expectTouchLayout(lines->widget(), lines->viewport(), window.get(), "preview 390");
    expectTouchLayout(pane, pdf->viewport(), window.get(), "preview pane 390");
    norv::test::screenshot(QStringLiteral("preview-390x844"));
}

TEST_F(PreviewScreenTest, PreviewRefusalsAndTheDraftNote) {
    saveRecords();
    writeCustomers();
    window->resize(390, 844);
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->size() == QSize(390, 844); }, waitMs));
    // An unpublished design with no extra fees: it can be previewed, but the final invoice must be
    // refused.
    ASSERT_TRUE(designer->open(design(0, false), false));
    click("Preview");
    ContentDialog* shown = waitForDialog("Invoice options");
    ASSERT_NE(shown, nullptr);
    expectTouchLayout(shown, shown, shown, "options 390");
    // The dialog with its frame must fit inside the narrow window, not just its contents.
    EXPECT_TRUE(window->frameGeometry().contains(shown->frameGeometry()));
    norv::test::screenshot(QStringLiteral("preview-options-390x844"));
    // The second customer has an incomplete billing address. The options dialog accepts the
    // choice, and the refusal comes afterwards in a dialog of its own.
    chooseInvoiceOptions(1, "INV-2");
    ContentDialog* refusal = waitForDialog("Invoice designer");
    EXPECT_TRUE(dialogTexts(refusal).contains(
        "Complete the selected customer's billing address in Customers.xml first."));
    refusal->reject();
    waitForNoDialog();
    EXPECT_FALSE(designer->holdsClose()) << "not busy, nothing unsaved";
    EXPECT_EQ(shownText(window.get(), "Invoice preview"), nullptr) << "no preview made";
    EXPECT_NE(named<QListWidget>(window.get(), "Invoice items"), nullptr) << "the editor stays";

    click("Preview");
    // The blanks around the number do not stop the preview, in line with the acceptance rule.
    chooseInvoiceOptions(0, " INV-2 ");
    ASSERT_TRUE(driving::waitUntil([this] { return shownText(window.get(), "Invoice preview") != nullptr; }));
    EXPECT_TRUE(shownText(window.get(), "Draft design - Publish it before generating a final invoice."));
    // The preview itself works for a draft; the refusal belongs to this step, and its message asks
    // for a new preview after publishing.
    click("Generate PDF");
    refusal = waitForDialog("Invoice designer");
    EXPECT_TRUE(dialogTexts(refusal).contains(
        "Publish the design, then create a new preview before generating a final invoice."));
    refusal->reject();
    waitForNoDialog();
    EXPECT_FALSE(designer->holdsClose()) << "a refused final invoice leaves the designer free";

    // Without customers nothing can be chosen.
    click("Back to design");
    // The coroutine below writes to these two through references, so they are declared outside it
    // and have to outlive it.
    std::optional<pole::ui::PreviewChoice> answered;
    bool finished = false;
    const auto owner = std::make_shared<int>(0);
    // Controls built by hand let the options dialog be opened directly with an empty customer
    // list, without the designer in between.
    pole::ui::DesignerControls controls(
        host, window.get(), [this](ContentDialog& dialog) { return present(dialog); },
        [owner]() -> std::shared_ptr<const void> { return owner; }, [] { return false; });
    // The lambda takes references as parameters instead of capturing them. The closure is a
    // temporary that is gone at the end of this statement, while the coroutine is still suspended
    // in the dialog; captures would dangle, but parameters are kept in the coroutine's own frame.
    [](pole::ui::DesignerControls& shown, std::optional<pole::ui::PreviewChoice>& answer,
       bool& done) -> pole::Detached {
        QCoro::Task<std::optional<pole::ui::PreviewChoice>> dialog = pole::ui::previewOptionsDialog(shown, {});
        answer = co_await dialog;
        done = true;
    }(controls, answered, finished);
    ContentDialog* options = waitForDialog("Invoice options");
    ASSERT_NE(options, nullptr);
    ASSERT_NE(named<QComboBox>(options, "Customer"), nullptr);
    EXPECT_EQ(named<QComboBox>(options, "Customer")->count(), 0);
    // Date and number are made valid, so the missing customer is the one reason left for the
    // disabled button.
    named<QDateEdit>(options, "Invoice Date")->setDate(QDate(2024, 3, 4));
    named<QLineEdit>(options, "Invoice Number")->setText("INV-3");
    EXPECT_FALSE(options->primaryButton()->isEnabled());
    QTest::mouseClick(options->closeButton(), Qt::LeftButton);
    // An empty answer is also the starting value, so it proves something only once the coroutine
    // has run past the dialog and set the flag.
    ASSERT_TRUE(driving::waitUntil([&finished] { return finished; }));
    EXPECT_FALSE(answered.has_value());
}

// The invoice date without a pointer: the up arrow in the empty field
// begins at today. The calendar opens on today's month with today under
// the keyboard, chooses nothing until a day is taken, and its days are
// touch targets no wider than a narrow window.
TEST_F(PreviewScreenTest, TheInvoiceDateByKeyboardOrTouchSizedDays) {
    writeCustomers();
    window->resize(390, 844);
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->size() == QSize(390, 844); }, waitMs));
    ASSERT_TRUE(designer->open(design(0, false), false));
    const QDate today = QDate::currentDate();
    // The expected text is worked out with the designer's own functions, since today differs from
    // run to run.
    const QString todayText = QString::fromStdString(pole::invoice::longDateText(pole::ui::invoiceDayOf(today)));

    click("Preview");
    ContentDialog* options = waitForDialog("Invoice options");
    ASSERT_NE(options, nullptr);
    auto* date = named<QDateEdit>(options, "Invoice Date");
    ASSERT_NE(date, nullptr);
    // A date field holds some date even when nothing is chosen, so emptiness is read from its
    // text.
    EXPECT_EQ(date->text(), "Choose a date");
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Up);
    EXPECT_EQ(date->date(), today);
    EXPECT_TRUE(shownText(options, todayText)) << todayText.toStdString();
    // The dialog is closed and opened again so that the calendar route also starts from an empty
    // date.
    options->reject();
    waitForNoDialog();

    click("Preview");
    options = waitForDialog("Invoice options");
    ASSERT_NE(options, nullptr);
    date = named<QDateEdit>(options, "Invoice Date");
    ASSERT_NE(date, nullptr);
    // The click lands 10 pixels from the right edge at half height, on the arrow that opens the
    // calendar rather than on the text.
    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 10, date->height() / 2));
    QCalendarWidget* calendar = date->calendarWidget();
    ASSERT_TRUE(QTest::qWaitFor([calendar] { return calendar->isVisible(); }, waitMs));
    EXPECT_EQ(calendar->selectedDate(), today);
    // The calendar reports the year and month it shows but no day, so both sides are set to the
    // first of the month.
    EXPECT_EQ(QDate(calendar->yearShown(), calendar->monthShown(), 1), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(date->text(), "Choose a date") << "opening the calendar chooses nothing";
    // QCalendarWidget has no public access to its day grid, so the table inside it is searched for
    // to measure the cells.
    auto* days = calendar->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    int shownColumns = 0;
    for (int row = 0; row < days->model()->rowCount(); ++row) EXPECT_GE(days->rowHeight(row), 48) << row;
    for (int column = 0; column < days->model()->columnCount(); ++column) {
        // The model also has a column for week numbers; it is hidden and must not be measured or
        // counted.
        if (days->isColumnHidden(column)) continue;
        ++shownColumns;
        EXPECT_GE(days->columnWidth(column), 48) << column;
    }
    EXPECT_EQ(shownColumns, 7) << "no week numbers";
    // Seven columns of at least 48 pixels need 336, which leaves some room in a window 390 wide.
    EXPECT_LE(calendar->window()->width(), window->width());
    // Whole weeks and every day of the month are in view, none cut off.
    const QRect inView = QRect(days->viewport()->mapTo(calendar->window(), QPoint(0, 0)), days->viewport()->size())
                             .intersected(calendar->window()->rect());
    for (int row = 0; row < days->model()->rowCount(); ++row) {
        for (int column = 0; column < days->model()->columnCount(); ++column) {
            if (days->isColumnHidden(column)) continue;
            const QRect cell = days->visualRect(days->model()->index(row, column));
            // visualRect answers in viewport coordinates, so the corner is mapped to the popup
            // before it is compared with the visible area.
            const QRect shown(days->viewport()->mapTo(calendar->window(), cell.topLeft()), cell.size());
            EXPECT_TRUE(inView.contains(shown))
                << "row " << row << " column " << column << " is cut off";
        }
    }
    // The key goes to the grid, which has today selected, so Return takes today without moving
    // first.
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_EQ(date->date(), today);
    // Taking a day closes the calendar but leaves the options dialog open, with the long form of
    // the date shown in it.
    EXPECT_TRUE(QTest::qWaitFor([calendar] { return !calendar->isVisible(); }, waitMs));
    EXPECT_TRUE(shownText(options, todayText));
    options->reject();
    waitForNoDialog();
}

}  // namespace
}  // namespace norv::test::designer
