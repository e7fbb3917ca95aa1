#pragma once

#include "InvoiceRules/Design.h"

namespace pole {
class InvoiceStore;
}

namespace pole::invoice {
class DesignerState;
}

namespace pole::ui {

class DesignerControls;
class DesignerPanel;

// How the designer's screens reach one another; the designer implements it.
class DesignerNavigation {
public:
    // The template library.
    virtual void showLibrary() = 0;
    // The template editor over the edited template.
    virtual void showEditor() = 0;
    // The invoice options, then the calculation over the saved records and
    // the preview screen.
    virtual void makePreview() = 0;
    // Makes the template the edited one and shows the editor (with
    // `createInvoice` the invoice options instead). Failures go to the
    // message dialog and leave the current screen; false then.
    virtual bool open(invoice::rules::Design opened, bool createInvoice) = 0;

protected:
    ~DesignerNavigation() = default;
};

// What the designer lends each of its screens: its buttons and dialogs,
// the panel, the edited template, the store and the way to the others.
// All of them outlive the screens.
struct DesignerParts {
    DesignerControls& controls;
    DesignerPanel& panel;
    invoice::DesignerState& state;
    InvoiceStore& store;
    DesignerNavigation& navigation;
};

}  // namespace pole::ui
