#include "Invoice/designer/ui/InvoiceDesigner.h"

#include "Configuration/Catalogs.h"
#include "Invoice/InvoicePdf.h"
#include "Invoice/InvoiceStore.h"
#include "Invoice/RunEvidence.h"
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

Outcome calculate(invoice::rules::Design design, std::vector<Inspection> records, config::Customer customer,
                  std::int32_t day, std::string number) {
    try {
        return invoice::calculateInvoice(design, records, std::move(customer), day, std::move(number));
    } catch (const std::exception& error) {
        return std::string(error.what());
    } catch (...) {
        return std::string("Invoice calculation failed.");
    }
}

QCoro::Task<Outcome> calculateOnPool(invoice::rules::Design design, std::vector<Inspection> records,
                                     config::Customer customer, std::int32_t day, std::string number) {
    QFuture<Outcome> calculation = QtConcurrent::run(calculate, std::move(design), std::move(records),
                                                     std::move(customer), day, std::move(number));
    co_return co_await calculation;
}

// Clears the busy flag and takes the waiting text away on every way out.
class CalculationBusy {
public:
    CalculationBusy(invoice::DesignerState& state, QLabel* waiting) : state_(state), waiting_(waiting) {
        state_.busy = true;
    }
    ~CalculationBusy() {
        state_.busy = false;
        if (waiting_) waiting_->deleteLater();
    }
    CalculationBusy(const CalculationBusy&) = delete;
    CalculationBusy& operator=(const CalculationBusy&) = delete;

private:
    invoice::DesignerState& state_;
    QPointer<QLabel> waiting_;
};

// Holds the designer busy while the final invoice runs.
class RunBusy {
public:
    explicit RunBusy(invoice::DesignerState& state) : state_(state) { state_.busy = true; }
    ~RunBusy() { state_.busy = false; }
    RunBusy(const RunBusy&) = delete;
    RunBusy& operator=(const RunBusy&) = delete;

private:
    invoice::DesignerState& state_;
};

}  // namespace

Detached InvoiceDesigner::makePreview() {
    auto self = shared_from_this();
    try {
        state_.loadBackground(state_.design);
        state_.design.validate();
        const std::vector<config::Customer> customers = config::readCustomers(programFolder_ / "Customers.xml");
        QCoro::Task<std::optional<PreviewChoice>> options = previewOptionsDialog(*this, customers);
        const std::optional<PreviewChoice> choice = co_await options;
        if (!choice) co_return;
        config::Customer customer = invoice::invoiceCustomer(customers, choice->customer);
        std::vector<Inspection> records = database_->searchInspections(std::string());
        Outcome outcome;
        {
            const CalculationBusy busy(state_, label(host_, QStringLiteral("Calculating invoice preview..."), 14));
            QCoro::Task<Outcome> calculation =
                calculateOnPool(state_.design, std::move(records), std::move(customer), choice->day, choice->number);
            outcome = co_await calculation;
        }
        if (auto* reason = std::get_if<std::string>(&outcome)) throw std::runtime_error(*reason);
        state_.previewResult = std::move(std::get<invoice::Calculation>(outcome));
        state_.recordedRunId.clear();
        preview();
    } catch (const std::exception& error) {
        message(toQString(error.what()));
    }
}

void InvoiceDesigner::preview() {
    clearHost();
    if (!state_.previewResult) return;
    const invoice::Calculation& result = *state_.previewResult;
    QWidget* column = stackPanel(8);
    PdfPreviewPane* pane = makePdfPane(QStringLiteral("PDF preview"), false);
    append(host_, splitView(column, pane, false));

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
        QPushButton* button = action(QString(), [this, i] { explainLine(i); }, Color::Plain);
        button->setAccessibleName(text);
        // The button's text wraps like the rest of the column.
        auto* layout = new QVBoxLayout(button);
        layout->setContentsMargins(8, 8, 8, 8);
        QLabel* content = wrappedText(text);
        content->setAlignment(Qt::AlignCenter);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(content);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        append(column, button);
    }
    sizedLabel(column, QStringLiteral("Total: ") + toQString(invoice::moneyText(result.total)), 22, true);
    buttonRow(column, {action(QStringLiteral("View PDF"), [this] { viewPdf(); }, Color::Blue),
                       action(QStringLiteral("Generate PDF"), [this] { generateInvoice(); }, Color::Green)});
    append(column, action(QStringLiteral("Back to design"), [this] { editor(); }, Color::Plain));
    qobject_cast<QBoxLayout*>(column->layout())->addStretch(1);
    refreshPdf(result);
}

Detached InvoiceDesigner::explainLine(std::size_t index) {
    auto self = shared_from_this();
    if (!state_.previewResult) co_return;
    QCoro::Task<> dialog =
        ui::explainLine(*state_.previewResult, index, dialogOwner(), showDialog_, failureReporter());
    co_await dialog;
}

Detached InvoiceDesigner::viewPdf() {
    auto self = shared_from_this();
    if (!state_.previewResult || state_.busy) co_return;
    const std::weak_ptr<InvoiceDesigner> weak = self;
    auto viewer = std::make_shared<PdfViewerHost>();
    viewer->window = dialogOwner();
    viewer->host = host_;
    viewer->presenter = showDialog_;
    viewer->dataFolder = dataFolder_;
    viewer->isBusy = [weak] {
        auto designer = weak.lock();
        return !designer || designer->state_.busy;
    };
    viewer->setBusy = [weak](bool busy) {
        if (auto designer = weak.lock()) designer->state_.busy = busy;
    };
    viewer->message = failureReporter();
    QCoro::Task<> viewing = ui::viewPdf(viewer, *state_.previewResult, state_.background);
    co_await viewing;
}

Detached InvoiceDesigner::generateInvoice() {
    auto self = shared_from_this();
    if (!state_.previewResult || state_.busy) co_return;
    const std::weak_ptr<InvoiceDesigner> weak = self;
    auto run = std::make_shared<FinalInvoiceDesigner>();
    run->window = dialogOwner();
    run->content = host_;
    run->presenter = showDialog_;
    run->chooser = chooser_;
    run->dataFolder = dataFolder_;
    run->programFolder = programFolder_;
    run->settingsFile = settingsPath_;
    run->databaseFile = database_->fileName();
    run->loadRecords = [weak] {
        auto designer = weak.lock();
        if (!designer) return std::vector<Inspection>();
        return designer->database_->searchInspections(std::string());
    };
    run->recordRun = [weak](const invoice::Calculation& calculation,
                            const std::optional<invoice::BackgroundAsset>& background) {
        auto designer = weak.lock();
        if (!designer) throw std::runtime_error("The invoice designer has closed.");
        return designer->store_->recordInvoiceRun(calculation, invoice::invoiceRunXml(calculation), background);
    };
    const std::weak_ptr<FinalInvoiceDesigner> weakRun = run;
    run->showPreview = [weak, weakRun] {
        auto designer = weak.lock();
        auto current = weakRun.lock();
        if (!designer || !current) return;
        designer->state_.previewResult = current->preview;
        designer->state_.recordedRunId = current->runId;
        designer->preview();
    };
    run->message = failureReporter();
    run->preview = state_.previewResult;
    run->background = state_.background;
    run->runId = state_.recordedRunId;
    {
        const RunBusy busy(state_);
        QCoro::Task<> generating = ui::generateInvoice(run);
        co_await generating;
    }
    state_.previewResult = run->preview;
    state_.recordedRunId = run->runId;
}

}  // namespace pole::ui
