#pragma once

#include "Invoice/designer/DesignerState.h"
#include "Records/Inspection.h"
#include "UI/Detached.h"
#include "UI/ui/DialogPresenter.h"
#include "UI/ui/FileChooser.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;
class QWidget;

namespace pole::invoice::rules {
struct Charge;
}

namespace pole {
class Database;
class InvoiceStore;
}

namespace pole::ui {

class ContentDialog;
struct InvoiceItemEditor;
class PdfPreviewPane;

// The invoice template designer hosted in the editor's window: the template
// library, the template being edited with its history, and the dialogs
// that name, publish and delete templates. It builds its screens in the
// panel it is lent and shows every dialog through the presenter it is lent.
// Coroutines hold a strong reference, so the object outlives the editor's
// reference while a dialog is open. UI thread only.
class InvoiceDesigner : public std::enable_shared_from_this<InvoiceDesigner> {
public:
    enum class Color : std::uint32_t { Plain = 0, Blue = 1, Green = 2, Red = 3 };

    using PriceEntry = std::function<QCoro::Task<std::optional<QString>>(std::string, QString)>;

    InvoiceDesigner(QWidget* host, QWidget* ownerWindow, Database* database, std::filesystem::path programFolder,
                    std::filesystem::path dataFolder, std::filesystem::path settingsPath, DialogPresenter showDialog,
                    std::function<void()> back, PriceEntry enterPrice);
    ~InvoiceDesigner();
    InvoiceDesigner(const InvoiceDesigner&) = delete;
    InvoiceDesigner& operator=(const InvoiceDesigner&) = delete;

    // Screens.
    void library();
    // The template editor: the template's name, state and commands, its
    // items or record range, beside the template drawn as its PDF.
    void editor();

    // Makes the template the edited one; with `createInvoice` the invoice
    // options follow instead of the editor. Failures go to `message` and
    // leave the current screen; false then.
    bool open(invoice::rules::Design opened, bool createInvoice);
    std::optional<invoice::rules::Design> selectedTemplate(const QPointer<QListWidget>& list,
                                                           const std::vector<invoice::rules::Design>& templates) const;
    // Drops the PDF pane's document and deletes its file; loads and renders
    // still running for it change nothing.
    void removePreview();

    // Undo and redo from the editor; re-renders only when a step was taken.
    void undo(bool redo);

    // Dialogs.
    Detached message(QString text);
    QCoro::Task<std::optional<QString>> requestName(QString title, QString initialName, std::string id);
    Detached newTemplate(std::optional<invoice::rules::Design> source);
    Detached deleteTemplate(std::string id);
    Detached publish();
    Detached backToLibrary();
    QCoro::Task<bool> confirmLeave();
    // Edits the item at `index` in a dialog; the number of items adds one.
    Detached editItem(std::uint64_t index);
    // The same message dialog, awaited until it closes.
    QCoro::Task<> showMessage(QString text);

    // Controls.
    QPushButton* action(const QString& text, std::function<void()> onClick, Color color);
    // A dialog of the designer's window, at most the window's width less 24
    // (200 at least); its primary button is green.
    ContentDialog* styleDialog(const QString& title);
    // The same size limits and accent for a dialog made elsewhere.
    void style(ContentDialog& dialog) const;
    // Puts the content into a dialog made by styleDialog, at most the
    // window's width less 64 wide (240 to 1120).
    static void setDialogContent(ContentDialog& dialog, QWidget* content);
    void buttonRow(QWidget* panel, std::vector<QPushButton*> buttons);

    invoice::DesignerState& state() { return state_; }
    const invoice::DesignerState& state() const { return state_; }
    InvoiceStore& store();
    const DialogPresenter& presenter() const { return showDialog_; }
    const PriceEntry& enterPrice() const { return enterPrice_; }
    QWidget* host() const { return host_; }
    QWidget* ownerWindow() const { return ownerWindow_; }
    Database* database() const { return database_; }
    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    const std::filesystem::path& settingsPath() const { return settingsPath_; }

    FailureReporter failureReporter();

    // Item editor: the sections of its dialog, the read-back and the price
    // and rate entry. `request` takes a code and an index and closes the
    // dialog so it can be rebuilt around the change.
    using ItemRequestCallback = std::function<void(int, std::uint64_t)>;
    void buildItemBasics(InvoiceItemEditor& editor, const invoice::rules::Charge& item, bool newItem,
                         std::uint64_t index, const ItemRequestCallback& request);
    void buildItemConditions(InvoiceItemEditor& editor, const invoice::rules::Charge& item);
    void buildItemCalculation(InvoiceItemEditor& editor, const invoice::rules::Charge& item);
    void buildItemBranches(InvoiceItemEditor& editor, const invoice::rules::Charge& item,
                           const ItemRequestCallback& request);
    void configureItemEditor(const std::shared_ptr<InvoiceItemEditor>& editor, const invoice::rules::Charge& item);
    static invoice::rules::Charge readItemEditor(const InvoiceItemEditor& editor, const invoice::rules::Charge& base);
    // Asks for a new price (rate for a percentage item) and stores it in
    // `item`; false when cancelled or unchanged. Fails with the refusal for
    // an entry that is not an amount or a rate above 1000 %.
    QCoro::Task<bool> editItemPrice(invoice::rules::Charge& item);
    // --- Editor screen, item list, variables, template lines, preview, exchange
    // The controls beside the pane from a width of 900 (the pane first and
    // twice as wide when `templateFirst`), else one above the other.
    QWidget* splitView(QWidget* controls, QWidget* pane, bool templateFirst);
    // The item list and the record range, appended to the editor's controls.
    void items();
    void range();
    // The include (or exclude) rule of an item in the condition dialog.
    Detached editConditions(std::uint64_t index, bool exclude);
    Detached editVariables();
    // The controls laid over the items of a template page.
    void templateControls(int page);
    Detached editPrice(std::uint64_t index);
    // The invoice options, then the calculation over the saved records and
    // the preview screen.
    Detached makePreview();
    void preview();
    Detached explainLine(std::size_t index);
    Detached viewPdf();
    Detached generateInvoice();
    // Imports a template package (import), or exports `design` (else the
    // edited template).
    Detached exchangeTemplate(bool import, std::optional<invoice::rules::Design> design);
    PdfPreviewPane* pdfPane() const;
    // The file dialogs of the import, the export and the final invoice.
    void setFileChooser(std::shared_ptr<FileChooser> chooser) { chooser_ = std::move(chooser); }

private:
    void clearHost();
    QWidget* dialogOwner() const;
    void endScreen();
    QWidget* heading(const QString& text, int size, bool bold);
    QCoro::Task<bool> askLeave(std::shared_ptr<InvoiceDesigner> self);
    // --- Editor screen, preview
    PdfPreviewPane* makePdfPane(const QString& title, bool templateEditing);
    void refreshPdf(invoice::Calculation calculation);
    void applyRange(const std::string& job, const std::string& from, const std::string& to);

    QPointer<QWidget> host_;
    QPointer<QWidget> ownerWindow_;
    Database* database_;
    std::filesystem::path programFolder_;
    std::filesystem::path dataFolder_;
    std::filesystem::path settingsPath_;
    DialogPresenter showDialog_;
    PriceEntry enterPrice_;
    std::function<void()> back_;
    std::unique_ptr<InvoiceStore> store_;
    invoice::DesignerState state_;
    QPointer<QWidget> designPanel_;
    // --- Editor screen, preview, exchange
    QPointer<PdfPreviewPane> pane_;
    std::uint32_t restorePage_ = 0;  // the template page last shown
    std::shared_ptr<FileChooser> chooser_;
};

}  // namespace pole::ui
