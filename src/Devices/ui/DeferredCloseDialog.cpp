/*
 * Postpones a dialog's done until the closing handler completes, with one flag to swallow repeated
 * closes and another to let the final one through.
 */
#include "Devices/ui/DeferredCloseDialog.h"

#include <QPointer>

namespace pole::ui {

void DeferredCloseDialog::done(int code) {
    if (completing_ || !closing_) {
        ContentDialog::done(code);
        return;
    }
    if (deferring_) return;
    deferring_ = true;
    QPointer<DeferredCloseDialog> self(this);
    closing_([self, code] {
        if (!self) return;
        self->completing_ = true;
        self->ContentDialog::done(code);
        self->completing_ = false;
        self->deferring_ = false;
    });
}

}  // namespace pole::ui
