/*
 * Runs the import and export of invoice templates for the designer. exchangeTemplate gathers the
 * dialogs, store, paths and callbacks into one shared TemplateTransfer, then awaits either
 * exportTemplate or importTemplate; an imported design is opened in the designer. The coroutine
 * keeps the designer alive while it runs, whereas the callbacks hold it only weakly.
 */
#include "Invoice/designer/ui/InvoiceDesigner.h"

#include "Invoice/InvoiceStore.h"
#include "Invoice/designer/ui/TemplateTransferDialogs.h"
#include "Records/Database.h"
#include "UI/ui/Widgets.h"

#include <stdexcept>

namespace pole::ui {

namespace {

QCoro::Task<std::optional<std::string>> askName(std::weak_ptr<InvoiceDesigner> weak, QString title) {
    // Locked for the whole prompt, so the designer cannot be destroyed while its name dialog is
    // awaited.
    auto designer = weak.lock();
    if (!designer) co_return std::nullopt;
    QCoro::Task<std::optional<QString>> prompt = designer->requestName(std::move(title), QString(), std::string());
    const std::optional<QString> name = co_await prompt;
    if (!name) co_return std::nullopt;
    co_return toUtf8(*name);
}

}  // namespace

Detached InvoiceDesigner::exchangeTemplate(bool import, std::optional<invoice::rules::Design> design) {
    auto self = shared_from_this();
    // The callbacks are stored in the transfer; a strong pointer in them would keep the designer
    // alive for as long as the transfer exists.
    const std::weak_ptr<InvoiceDesigner> weak = self;
    auto transfer = std::make_shared<TemplateTransfer>();
    transfer->owner = dialogOwner();
    transfer->presenter = showDialog_;
    transfer->chooser = chooser_;
    transfer->store = store_.get();
    transfer->databaseFile = database_->fileName();
    transfer->settingsFile = settingsPath_;
    transfer->programFolder = programFolder_;
    transfer->classicTemplate = [] { return invoice::classicTemplate(); };
    transfer->loadBackground = [weak](invoice::rules::Design& target) {
        auto designer = weak.lock();
        if (!designer) throw std::runtime_error("The invoice designer has closed.");
        designer->state_.loadBackground(target);
        return *designer->state_.background;
    };
    transfer->requestName = [weak](QString title) { return askName(weak, std::move(title)); };
    transfer->message = failureReporter();
    // Each task is made before it is awaited, so that no argument is a
    // temporary of the awaiting expression.
    if (!import) {
        // A design passed in is exported as given; without one, the design being edited is used.
        QCoro::Task<> exporting = exportTemplate(transfer, design ? std::move(*design) : state_.design);
        co_await exporting;
        co_return;
    }
    QCoro::Task<std::optional<ImportedTemplate>> importing = importTemplate(transfer);
    std::optional<ImportedTemplate> imported = co_await importing;
    // No result means there is nothing to open, and the current design stays.
    if (!imported) co_return;
    open(std::move(imported->design), false);
}

}  // namespace pole::ui
