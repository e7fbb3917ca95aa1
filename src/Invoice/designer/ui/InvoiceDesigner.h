#pragma once

#include "Invoice/designer/DesignerState.h"
#include "Invoice/designer/ui/DesignerParts.h"
#include "Invoice/designer/ui/ItemEditorDialog.h"
#include "UI/ui/DialogPresenter.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>

class QWidget;

namespace pole {
class Database;
class InvoiceStore;
}

namespace pole::ui {

class FileChooser;
class PreviewScreen;
class TemplateEditor;
class TemplateLibrary;

// What the program hosting the designer lends it: its panel and window,
// the database and folders, the dialog presenter, the way back and the
// services (the file dialogs and the price keypad).
struct DesignerContext {
    QWidget* host = nullptr;         // the screens are built in it
    QWidget* ownerWindow = nullptr;  // owns the dialogs
    Database* database = nullptr;
    std::filesystem::path programFolder;
    std::filesystem::path dataFolder;
    std::filesystem::path settingsPath;
    DialogPresenter showDialog;
    std::function<void()> back;
    // The file dialogs of the import, the export and the final invoice.
    std::shared_ptr<FileChooser> fileChooser;
    DesignerPriceEntry enterPrice;
};

// The invoice template designer hosted in the editor's window: the
// template library, the template editor, the preview and the item dialog
// over one edited template (DesignerState). It builds its screens in the
// panel it is lent and shows every dialog through the presenter it is lent.
// Dialogs hold a strong reference, so the object outlives the editor's
// reference while one is open. UI thread only.
class InvoiceDesigner : public std::enable_shared_from_this<InvoiceDesigner>, private DesignerNavigation {
public:
    explicit InvoiceDesigner(DesignerContext context);
    ~InvoiceDesigner();
    InvoiceDesigner(const InvoiceDesigner&) = delete;
    InvoiceDesigner& operator=(const InvoiceDesigner&) = delete;

    // The template library.
    void library();
    // Makes the template the edited one; with `createInvoice` the invoice
    // options follow instead of the editor. Failures go to the message
    // dialog and leave the current screen; false then.
    bool open(invoice::rules::Design opened, bool createInvoice) override;
    // True when the designer may close: asks about unsaved template edits;
    // false at once while it is busy.
    QCoro::Task<bool> confirmLeave();
    // While true the window asks before it closes.
    bool holdsClose() const { return state_.dirty() || state_.busy(); }

private:
    // The template editor over the edited template.
    void editor();
    void showLibrary() override { library(); }
    void showEditor() override { editor(); }
    void makePreview() override;

    std::unique_ptr<InvoiceStore> store_;
    invoice::DesignerState state_;
    std::unique_ptr<DesignerControls> controls_;
    std::unique_ptr<DesignerPanel> panel_;
    std::unique_ptr<ItemEditorDialog> itemDialog_;
    std::unique_ptr<TemplateLibrary> library_;
    std::unique_ptr<TemplateEditor> editor_;
    std::unique_ptr<PreviewScreen> preview_;
};

}  // namespace pole::ui
