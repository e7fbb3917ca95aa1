#include "Invoice/designer/ui/TemplateTransferDialogs.h"

#include "Invoice/InvoiceStore.h"
#include "Invoice/designer/TemplateTransfer.h"
#include "Invoice/designer/ui/DesignerDialog.h"
#include "Invoice/designer/ui/PdfPreviewPane.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <exception>

namespace pole::ui {

namespace {

// A dialog of wrapped texts of size 16 with the given buttons.
QCoro::Task<ContentDialogResult> showTexts(TemplateTransfer& transfer, const QString& title, const QStringList& texts,
                                           const QString& primary, const QString& secondary, const QString& close) {
    ScopedDialog dialog(transfer.owner);
    styleDesignerDialog(*dialog, transfer.owner);
    dialog->setTitle(title);
    QWidget* content = stackPanel(8);
    for (const QString& text : texts) {
        QLabel* line = label(content, text, 16);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setAccessibleDescription(text);
    }
    setDesignerDialogContent(*dialog, content);
    dialog->setPrimaryButtonText(primary);
    dialog->setSecondaryButtonText(secondary);
    dialog->setCloseButtonText(close);
    fitThreeButtons(*dialog);
    co_return co_await transfer.presenter(*dialog);
}

QCoro::Task<std::optional<std::filesystem::path>> choosePackage(TemplateTransfer& transfer, bool save) {
    std::optional<std::filesystem::path> path = co_await designFileDialog(*transfer.chooser, transfer.owner, save);
    if (path) {
        invoice::checkNotApplicationData(*path, transfer.databaseFile, transfer.settingsFile, transfer.programFolder);
    }
    co_return path;
}

QCoro::Task<> exportTo(TemplateTransfer& transfer, const invoice::rules::Design& design) {
    const std::optional<std::filesystem::path> path = co_await choosePackage(transfer, true);
    if (!path) co_return;
    invoice::exportTemplate(*path, design, transfer.classicTemplate(), transfer.programFolder);
    const QStringList texts{QString::fromStdString(path->string())};
    co_await showTexts(transfer, QStringLiteral("Design exported"), texts, QString(), QString(),
                       QStringLiteral("Dismiss"));
}

QCoro::Task<std::optional<ImportedTemplate>> importFrom(TemplateTransfer& transfer) {
    const std::optional<std::filesystem::path> path = co_await choosePackage(transfer, false);
    if (!path) co_return std::nullopt;
    invoice::TemplateImport import = invoice::readTemplateImport(*path, *transfer.store);
    invoice::rules::Design design = import.package.design;
    if (import.clash) {
        const QStringList texts{toQString(design.label),
                                QStringLiteral("Overwrite the saved template, rename this import, or cancel.")};
        const ContentDialogResult answer =
            co_await showTexts(transfer, QStringLiteral("Template name already exists"), texts,
                               QStringLiteral("Overwrite"), QStringLiteral("Rename"), QStringLiteral("Cancel"));
        invoice::NameClashAnswer choice = invoice::NameClashAnswer::Cancel;
        std::optional<std::string> name;
        if (answer == ContentDialogResult::Primary) choice = invoice::NameClashAnswer::Overwrite;
        if (answer == ContentDialogResult::Secondary) {
            choice = invoice::NameClashAnswer::Rename;
            name = co_await transfer.requestName(QStringLiteral("Rename imported template:"));
        }
        std::optional<invoice::rules::Design> resolved =
            invoice::resolveNameClash(std::move(design), *import.clash, choice, name);
        if (!resolved) co_return std::nullopt;
        design = std::move(*resolved);
    }
    ImportedTemplate imported{std::move(design), import.package.background};
    imported.background = transfer.loadBackground(imported.design);
    imported.design = transfer.store->saveInvoiceDesign(imported.design, imported.background);
    co_return imported;
}

void report(TemplateTransfer& transfer, const std::string& failure) {
    if (transfer.message) transfer.message(failure);
}

}  // namespace

QCoro::Task<std::optional<std::filesystem::path>> designFileDialog(FileChooser& chooser, QWidget* owner, bool save) {
    FileRequest request;
    request.kind = save ? FileRequest::Kind::Save : FileRequest::Kind::Open;
    request.title = save ? QStringLiteral("Export invoice design") : QStringLiteral("Import invoice design");
    request.typeName = QStringLiteral("DWKS NORV Invoice Design");
    request.patterns = {QStringLiteral("*.norvinvoice")};
    request.defaultSuffix = QStringLiteral("norvinvoice");
    if (save) request.proposedName = QStringLiteral("Invoice design.norvinvoice");
    std::optional<std::filesystem::path> path = co_await chooser.choose(owner, request);
    if (path) invoice::checkPackageExtension(*path);
    co_return path;
}

QCoro::Task<> exportTemplate(std::shared_ptr<TemplateTransfer> transfer, invoice::rules::Design design) {
    std::string failure;
    try {
        co_await exportTo(*transfer, design);
        co_return;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    report(*transfer, failure);
}

QCoro::Task<std::optional<ImportedTemplate>> importTemplate(std::shared_ptr<TemplateTransfer> transfer) {
    std::string failure;
    try {
        co_return co_await importFrom(*transfer);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    report(*transfer, failure);
    co_return std::nullopt;
}

}  // namespace pole::ui
