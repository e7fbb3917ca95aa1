#pragma once

#include "Invoice/designer/ui/DesignerParts.h"
#include "Invoice/designer/ui/ItemList.h"
#include "UI/Detached.h"

#include <QPointer>

#include <cstdint>
#include <string>

class QWidget;

namespace pole::ui {


// The template editor: the template's name, state and commands (items,
// range, variables, preview, undo, redo, publish, back), its item list or
// record range, beside the template drawn as its PDF with the controls of
// its lines laid over the page. Every change is one edit of the state.
class TemplateEditor {
public:
    // Items are edited in `items`.
    TemplateEditor(DesignerParts parts, ItemEditorDialog& items);

    // Builds the screen in the panel.
    void show();

private:
    void undo(bool redo);
    Detached publish();
    Detached backToLibrary();
    Detached editVariables();
    // The record range, appended to the controls.
    void range();
    void applyRange(const std::string& job, const std::string& from, const std::string& to);
    // The controls laid over the items of a template page.
    void templateControls(int page);

    DesignerControls& controls_;
    DesignerPanel& panel_;
    invoice::DesignerState& state_;
    InvoiceStore& store_;
    DesignerNavigation& navigation_;
    ItemList items_;
    QPointer<QWidget> designPanel_;
};

}  // namespace pole::ui
