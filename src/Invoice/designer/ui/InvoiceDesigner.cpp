/*
 * Puts the designer's screens together over one shared state and moves between them. The
 * constructor makes the controls and the panel first, because the item dialog, the library, the
 * editor and the preview are handed these same objects. open() loads a template into the state and
 * then shows the editor or the preview, and confirmLeave() decides whether the designer may close.
 */
#include "Invoice/designer/ui/InvoiceDesigner.h"

#include "Configuration/Text.h"
#include "Invoice/InvoiceStore.h"
#include "Invoice/designer/ui/DesignerControls.h"
#include "Invoice/designer/ui/DesignerPanel.h"
#include "Invoice/designer/ui/PreviewScreen.h"
#include "Invoice/designer/ui/TemplateEditor.h"
#include "Invoice/designer/ui/TemplateLibrary.h"
#include "Records/Database.h"
#include "UI/ui/Widgets.h"

#include <exception>

namespace pole::ui {

InvoiceDesigner::InvoiceDesigner(DesignerContext context)
    : store_(std::make_unique<InvoiceStore>(*context.database)), state_(context.programFolder) {
    // The hold is looked up when asked for, not here: during construction no shared_ptr owns the
    // object yet, so the lock would give null.
    controls_ = std::make_unique<DesignerControls>(
        context.host, context.ownerWindow, std::move(context.showDialog),
        [this]() -> std::shared_ptr<const void> { return weak_from_this().lock(); }, [this] { return state_.busy(); });
    panel_ = std::make_unique<DesignerPanel>(context.host, context.ownerWindow, context.dataFolder);
    const DesignerParts parts{*controls_, *panel_, state_, *store_, *this};
    // The callback goes through this object's editor(), since editor_ is made only further down.
    itemDialog_ = std::make_unique<ItemEditorDialog>(*controls_, state_, std::move(context.enterPrice),
                                                     [this] { editor(); });
    // The folder, the settings path and the file chooser are copied here because the preview below
    // moves them out of the context; swapping the two would leave the library with emptied values.
    library_ = std::make_unique<TemplateLibrary>(
        parts, LibrarySources{context.database->fileName(), context.settingsPath, context.programFolder,
                              context.fileChooser, std::move(context.back)});
    editor_ = std::make_unique<TemplateEditor>(parts, *itemDialog_);
    preview_ = std::make_unique<PreviewScreen>(
        parts, PreviewSources{context.database, std::move(context.programFolder), std::move(context.dataFolder),
                              std::move(context.settingsPath), std::move(context.fileChooser)});
}

InvoiceDesigner::~InvoiceDesigner() = default;

void InvoiceDesigner::library() { library_->show(); }

void InvoiceDesigner::editor() { editor_->show(); }

void InvoiceDesigner::makePreview() { preview_->make(); }

bool InvoiceDesigner::open(invoice::rules::Design opened, bool createInvoice) {
    try {
        state_.open(std::move(opened));
        panel_->forgetPage();
        // Still inside the try, so a screen that fails to build also ends in the message and
        // false.
        if (createInvoice) {
            makePreview();
        } else {
            editor();
        }
        return true;
    } catch (const std::exception& failure) {
        controls_->message(toQString(failure.what()));
        return false;
    }
}

QCoro::Task<bool> InvoiceDesigner::confirmLeave() {
    // Keeps the designer alive while the question below waits for its answer.
    auto self = shared_from_this();
    if (state_.busy()) co_return false;
    if (!state_.dirty()) co_return true;
    const bool leave = co_await controls_->askLeave();
    co_return leave;
}

}  // namespace pole::ui
