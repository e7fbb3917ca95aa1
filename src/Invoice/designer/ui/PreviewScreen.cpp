/*
 * Takes an invoice design through its preview: asks for customer, date and number, calculates on a
 * worker thread, and builds the screen that shows the result. The finished calculation is put into
 * the designer state first, and show() draws from there, as do the buttons for explaining a line,
 * viewing the PDF and generating the final invoice. The member coroutines begin by taking a hold
 * on the controls and stop if they get none. Long work also marks the state busy, which keeps
 * viewing and generating from starting on top of it.
 */
#include "Invoice/designer/ui/PreviewScreen.h"

#include "Configuration/Text.h"
#include "Invoice/designer/DesignerState.h"
#include "Invoice/designer/ui/DesignerControls.h"
#include "Invoice/designer/ui/DesignerPanel.h"
#include "Platform/BackgroundJobs.h"
#include "UI/ui/FileChooser.h"

#include "Configuration/Catalogs.h"
#include "Invoice/InvoicePdf.h"
#include "Invoice/InvoiceStore.h"
#include "Invoice/designer/PreviewOptions.h"
#include "Invoice/designer/ui/ExplanationDialog.h"
#include "Invoice/designer/ui/PdfPreviewPane.h"
#include "Invoice/designer/ui/PreviewOptionsDialog.h"
#include "Invoice/ui/FinalInvoiceFlow.h"
#include "Records/Database.h"
#include "UI/ui/Widgets.h"

#include <QCoro/QCoroFuture>
#include <QBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <stdexcept>
#include <variant>

namespace pole::ui {

namespace {

using Color = DesignerControls::Color;

// The text doubles as the accessible description. For bold, the label's own font is copied and
// changed, so the size set by label() is kept.
QLabel* sizedLabel(QWidget* panel, const QString& text, double size, bool bold = false) {
    QLabel* line = label(panel, text, size);
    line->setAccessibleDescription(text);
    if (bold) {
        QFont font = line->font();
        font.setBold(true);
        line->setFont(font);
    }
    return line;
}

// The calculation's result or the reason it failed.
using Outcome = std::variant<invoice::Calculation, std::string>;

// Runs on the worker thread. Exceptions end here and become the text alternative of the Outcome,
// so the awaiting side has one place to look for failure, including for exceptions not derived
// from std::exception.
Outcome calculate(invoice::rules::Design design, invoice::RecordSource records, config::Customer customer,
                  std::int32_t day, std::string number) {
    try {
        return invoice::calculateInvoiceStreamed(design, records, std::move(customer), day, std::move(number));
    } catch (const std::exception& error) {
        return std::string(error.what());
    } catch (...) {
        return std::string("Invoice calculation failed.");
    }
}

// The arguments are taken by value and moved on into the worker's call, so the calculation works
// on its own design and customer, not on the caller's objects. Awaiting the future leaves the
// calling thread free meanwhile.
QCoro::Task<Outcome> calculateOnPool(invoice::rules::Design design, invoice::RecordSource records,
                                     config::Customer customer, std::int32_t day, std::string number) {
    QFuture<Outcome> calculation = QtConcurrent::run(&platform::backgroundJobs(), calculate, std::move(design),
                                                     std::move(records), std::move(customer), day, std::move(number));
    co_return co_await calculation;
}

// Holds the designer busy and takes the waiting text away on every way out.
class CalculationBusy {
public:
    CalculationBusy(invoice::DesignerState& state, QLabel* waiting) : busy_(state.holdBusy()), waiting_(waiting) {}
    ~CalculationBusy() {
        // The label belongs to the panel and may be destroyed before this object; the QPointer is
        // null then and nothing is deleted twice.
        if (waiting_) waiting_->deleteLater();
    }
    CalculationBusy(const CalculationBusy&) = delete;
    CalculationBusy& operator=(const CalculationBusy&) = delete;

private:
    BusyHold busy_;
    QPointer<QLabel> waiting_;
};

}  // namespace

PreviewScreen::PreviewScreen(DesignerParts parts, PreviewSources sources)
    : controls_(parts.controls), panel_(parts.panel), state_(parts.state), store_(parts.store),
      navigation_(parts.navigation), sources_(std::move(sources)) {}

Detached PreviewScreen::make() {
    // Kept in the coroutine's frame, so the hold lasts across each co_await below until the
    // coroutine ends.
    const auto held = controls_.hold();
    if (!held) co_return;
    try {
        state_.loadBackground();
        state_.design().validate();
        const std::vector<config::Customer> customers = config::readCustomers(sources_.programFolder / "Customers.xml");
        QCoro::Task<std::optional<PreviewChoice>> options = previewOptionsDialog(controls_, customers);
        const std::optional<PreviewChoice> choice = co_await options;
        // A cancelled dialog ends here, before the panel or the shown preview is touched.
        if (!choice) co_return;
        // The dialog returns only a name; the full customer comes from the same list that filled
        // its choices.
        config::Customer customer = invoice::invoiceCustomer(customers, choice->customer);
        // The saved records are read one at a time as the calculation takes them.
        invoice::RecordSource records = invoice::savedRecords(*sources_.database);
        // Declared outside the block so that the result outlives the busy hold: the waiting text
        // and the hold are released before a failure is reported or the screen is rebuilt.
        Outcome outcome;
        {
            const CalculationBusy busy(state_,
                                      label(panel_.host(), QStringLiteral("Calculating invoice preview..."), 14));
            QCoro::Task<Outcome> calculation =
                calculateOnPool(state_.design(), std::move(records), std::move(customer), choice->day, choice->number);
            outcome = co_await calculation;
        }
        // A failure on the worker is thrown again here, so it reaches the user through the same
        // handler as a bad design or an unreadable customer file.
        if (auto* reason = std::get_if<std::string>(&outcome)) throw std::runtime_error(*reason);
        // The state must have the result before show(), which takes no arguments and draws what
        // the state holds.
        state_.showPreview(std::move(std::get<invoice::Calculation>(outcome)), std::string());
        show();
    } catch (const std::exception& error) {
        controls_.message(toQString(error.what()));
    }
}

// Rebuilds the whole panel from the state. The panel is cleared before the result is checked, so
// without a result it stays empty.
void PreviewScreen::show() {
    panel_.clear();
    if (!state_.previewResult()) return;
    const invoice::Calculation& result = *state_.previewResult();
    QWidget* column = stackPanel(8);
    const auto pageAction = [this](const QString& text, std::function<void()> onClick) {
        return controls_.action(text, std::move(onClick), Color::Plain);
    };
    PdfPreviewPane* pane =
        panel_.makePdfPane(QStringLiteral("PDF preview"), false, state_.design().layout, pageAction);
    append(panel_.host(), panel_.splitView(column, pane, false));

    sizedLabel(column, QStringLiteral("Invoice preview"), 22);
    sizedLabel(column,
               toQString(result.customer.name + "\n" + invoice::longDateText(result.date) + "\nInvoice # " +
                         result.number),
               16);
    sizedLabel(column,
               QString::number(result.sources.size()) + QStringLiteral(" saved inspections - ") +
                   toQString(result.design.label),
               13);
    if (!result.design.published) {
        sizedLabel(column, QStringLiteral("Draft design - Publish it before generating a final invoice."), 13);
    }
    for (std::size_t i = 0; i < result.lines.size(); ++i) {
        const invoice::Line& line = result.lines[i];
        const QString text = toQString(line.item.description + "\n" + invoice::previewLineText(line));
        // The button captures the index, not the line: a click looks it up in the result the state
        // holds at that time. The third line, for example, passes 2.
        QPushButton* button = controls_.action(QString(), [this, i] { explainLine(i); }, Color::Plain);
        // The button has no text of its own, so its accessible name is set to what the inner label
        // shows.
        button->setAccessibleName(text);
        // The button's text wraps like the rest of the column.
        auto* layout = new QVBoxLayout(button);
        layout->setContentsMargins(8, 8, 8, 8);
        QLabel* content = wrappedText(text);
        content->setAlignment(Qt::AlignCenter);
        // Clicks on the text must reach the button beneath it.
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(content);
        // A push button's height is fixed by default; Preferred lets it grow with the wrapped
        // text.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        append(column, button);
    }
    sizedLabel(column, QStringLiteral("Total: ") + toQString(invoice::moneyText(result.total)), 22, true);
    DesignerControls::buttonRow(
        column, {controls_.action(QStringLiteral("View PDF"), [this] { viewPdf(); }, Color::Blue),
                 controls_.action(QStringLiteral("Generate PDF"), [this] { generateInvoice(); }, Color::Green)});
    append(column,
           controls_.action(QStringLiteral("Back to design"), [this] { navigation_.showEditor(); }, Color::Plain));
    // The stretch takes the spare height, keeping the column's contents together at the top. The
    // cast relies on stackPanel() giving the column a box layout.
    qobject_cast<QBoxLayout*>(column->layout())->addStretch(1);
    panel_.refreshPdf(result, state_.background());
}

Detached PreviewScreen::explainLine(std::size_t index) {
    const auto held = controls_.hold();
    if (!held) co_return;
    if (!state_.previewResult()) co_return;
    // The ui:: is needed: inside this class the plain name finds the member function, not the
    // dialog's. The same goes for viewPdf and generateInvoice below.
    QCoro::Task<> dialog =
        ui::explainLine(*state_.previewResult(), index, controls_.dialogOwner(), controls_.presenter(),
                        controls_.failureReporter());
    co_await dialog;
}

Detached PreviewScreen::viewPdf() {
    const auto held = controls_.hold();
    if (!held || !state_.previewResult() || state_.busy()) co_return;
    // The callbacks keep a weak reference, so storing them does not prolong the hold. They lock it
    // before using `this`.
    const std::weak_ptr<const void> owner = held;
    auto viewer = std::make_shared<PdfViewerHost>();
    viewer->window = controls_.dialogOwner();
    viewer->host = panel_.host();
    viewer->presenter = controls_.presenter();
    viewer->dataFolder = sources_.dataFolder;
    // Once the hold is gone the viewer is told "busy", which keeps it from starting work, and
    // `state_` is not read.
    viewer->isBusy = [this, owner] { return !owner.lock() || state_.busy(); };
    viewer->holdBusy = [this, owner] { return owner.lock() ? state_.holdBusy() : BusyHold(); };
    viewer->message = controls_.failureReporter();
    QCoro::Task<> viewing = ui::viewPdf(viewer, *state_.previewResult(), state_.background());
    co_await viewing;
}

Detached PreviewScreen::generateInvoice() {
    const auto held = controls_.hold();
    if (!held || !state_.previewResult() || state_.busy()) co_return;
    const std::weak_ptr<const void> owner = held;
    auto run = std::make_shared<FinalInvoiceDesigner>();
    run->window = controls_.dialogOwner();
    run->content = panel_.host();
    run->presenter = controls_.presenter();
    run->chooser = sources_.fileChooser;
    run->dataFolder = sources_.dataFolder;
    run->programFolder = sources_.programFolder;
    run->settingsFile = sources_.settingsPath;
    run->databaseFile = sources_.database->fileName();
    run->forEachRecord = [this, owner](const invoice::RecordVisitor& visit) {
        if (owner.lock()) invoice::savedRecords(*sources_.database)(visit);
    };
    run->recordRun = [this, owner](const invoice::Calculation& calculation,
                                   const std::optional<invoice::BackgroundAsset>& background) {
        // There is no store to record into by then, so the run gets an exception instead of a
        // result.
        if (!owner.lock()) throw std::runtime_error("The invoice designer has closed.");
        return store_.recordInvoiceRun(calculation, background);
    };
    // The run stores this callback in itself; capturing it strongly would form a cycle and the run
    // would never be freed.
    const std::weak_ptr<FinalInvoiceDesigner> weakRun = run;
    run->showPreview = [this, owner, weakRun] {
        auto current = weakRun.lock();
        if (!owner.lock() || !current) return;
        state_.showPreview(current->preview, current->runId);
        show();
    };
    run->message = controls_.failureReporter();
    // The run starts from the state's preview, background and run id. It may replace the preview
    // and id, which are handed back to the state by the callback above and once more at the end.
    run->preview = state_.previewResult();
    run->background = state_.background();
    run->runId = state_.recordedRunId();
    {
        // The designer is busy while the final invoice runs.
        const BusyHold busy = state_.holdBusy();
        QCoro::Task<> generating = ui::generateInvoice(run);
        co_await generating;
    }
    // Reached after the busy hold has ended. Only the state is updated here; show() is called from
    // the run's showPreview callback.
    state_.showPreview(run->preview, run->runId);
}

}  // namespace pole::ui
