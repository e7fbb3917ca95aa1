/*
 * Runs the dialog that edits one invoice item, as a loop of passes. Each pass builds a new dialog
 * from `working`, shows it and waits. A branch or price button closes it with a request in
 * ItemPass; what was typed is read back into `working`, the request is applied and the next pass
 * shows the result. Accepting validates a candidate inside the button's handler, and only after
 * the dialog has closed does the template change. Cancelling drops `working`.
 */
#include "Invoice/designer/ui/ItemEditorDialog.h"

#include "Invoice/designer/ItemEditing.h"
#include "Invoice/designer/ui/DesignerControls.h"
#include "Invoice/designer/ui/FittedScroller.h"
#include "Invoice/designer/ui/ItemEditorSections.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <memory>
#include <optional>
#include <utility>

namespace pole::ui {
namespace {

namespace designer = invoice::designer;
using invoice::rules::Charge;

// What one shown dialog hands back besides its result.
struct ItemPass {
    // Tells a dialog closed by a branch or price button from one that was accepted or cancelled.
    int request = designer::NoRequest;
    std::uint64_t requestIndex = 0;
    // Filled only once validation has passed, so it stays empty after a refusal.
    std::optional<Charge> accepted;
    // The name of the control that made the request.
    QString opener;
};

}  // namespace

ItemEditorDialog::ItemEditorDialog(DesignerControls& controls, invoice::DesignerState& state,
                                   DesignerPriceEntry enterPrice, std::function<void()> edited)
    : controls_(controls), state_(state), enterPrice_(std::move(enterPrice)), edited_(std::move(edited)) {}

// The item is a reference used after the wait, so the caller must keep it alive until the task
// ends; edit() passes its own `working`, which lives in its coroutine frame.
QCoro::Task<bool> ItemEditorDialog::editPrice(Charge& item) {
    const auto held = controls_.hold();
    // Without a price entry service the price stays as it is.
    if (!enterPrice_) co_return false;
    const std::optional<QString> entered =
        co_await enterPrice_(designer::priceEntryText(item), toQString(designer::priceEntryTitle(item)));
    if (!entered) co_return false;
    co_return designer::storePriceEntry(item, toUtf8(*entered));
}

Detached ItemEditorDialog::edit(std::uint64_t index) {
    const auto held = controls_.hold();
    if (!held) co_return;
    try {
        const std::uint64_t count = state_.design().items.size();
        // With three items, 0 to 2 edit, 3 adds a new one and 4 is ignored.
        if (index > count) co_return;
        const bool newItem = index == count;
        Charge working;
        if (newItem) {
            working.id = invoice::newId();
        } else {
            working = state_.design().items[index];
        }
        const QString title = newItem ? QStringLiteral("New invoice item") : QStringLiteral("Edit invoice item");
        // The accept handler gets this weak reference, since a strong one would tie the designer's
        // life to the dialog's.
        const std::weak_ptr<const void> owner = held;

        // The control that asked for the next pass has the focus in it.
        QString returnTo;
        for (;;) {
            // Shared between this loop and the handlers below, which write to it while the loop
            // waits.
            auto pass = std::make_shared<ItemPass>();
            // The dialog goes once the pass is over, however it ends.
            const ScopedDialog guard = controls_.styleDialog(title);
            ContentDialog& dialog = *guard;
            QWidget* window = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
            const QSize windowSize = window ? window->size() : QSize(1280, 800);
            // Capped at the dialog's maximum width, so the minimum cannot exceed it in a narrow
            // window.
            dialog.setMinimumWidth(std::min(designer::itemDialogMinWidth(windowSize.width()), dialog.maximumWidth()));

            const QPointer<ContentDialog> weakDialog = guard.pointer();
            const ItemRequestCallback request = [pass, weakDialog](int code, std::uint64_t at) {
                pass->request = code;
                pass->requestIndex = at;
                // Read before the dialog is rejected, while it still has its focus widget. The
                // name is kept rather than the pointer, because the next pass makes new widgets.
                if (weakDialog && weakDialog->focusWidget()) pass->opener = weakDialog->focusWidget()->accessibleName();
                if (weakDialog) weakDialog->reject();
            };

            auto form = std::make_shared<InvoiceItemEditor>();
            form->root = stackPanel(14);
            auto* scroller = new FittedScroller(designer::itemContentMaxHeight(windowSize.height()));
            scroller->setContent(form->root);
            DesignerControls::setDialogContent(dialog, scroller);
            // The order of these calls is the order of the sections on screen.
            // configureItemEditor() comes last because it connects controls that the others make.
            buildItemBasics(*form, controls_, state_.design(), working, newItem, index, request);
            buildItemConditions(*form, working);
            buildItemCalculation(*form, controls_, state_.design(), working);
            buildItemBranches(*form, controls_, working, request);
            configureItemEditor(form, working);
            // Without a remembered name or a control that bears it, the dialog keeps its own
            // choice of focus.
            if (QWidget* again = returnTo.isEmpty() ? nullptr : namedControl(*form->root, returnTo)) {
                dialog.setInitialFocus(again);
                const QPointer<QWidget> shown = again;
                QMetaObject::invokeMethod(
                    scroller, [scroller, shown] { if (shown) scroller->ensureWidgetVisible(shown); },
                    Qt::QueuedConnection);
            }

            dialog.setPrimaryButtonText(QStringLiteral("Accept item"));
            dialog.setCloseButtonText(QStringLiteral("Cancel"));
            dialog.setPrimaryButtonClick(
                [this, owner, index, form, built = working, pass, scroller](ContentDialogButtonClickEventArgs& args) {
                    // Once the designer is gone, neither `this` nor the state may be touched.
                    if (!owner.lock()) return;
                    try {
                        Charge candidate = readItemEditor(*form, built);
                        // The whole template is validated with the candidate in place, so a clash
                        // with the rest of it is refused while the dialog is still open.
                        designer::withItem(state_.design(), candidate, index).validate();
                        pass->accepted = std::move(candidate);
                    } catch (const std::exception& refusal) {
                        const QString text = toQString(refusal.what());
                        form->errorText->setText(text);
                        form->errorText->setAccessibleName(text);
                        // Keeps the dialog open with everything typed, so the user can correct it
                        // and accept again.
                        args.cancel = true;
                        QLabel* line = form->errorText;
                        // Once the line has its height, bring it into view.
                        QMetaObject::invokeMethod(
                            scroller, [scroller, line] { scroller->ensureWidgetVisible(line); }, Qt::QueuedConnection);
                    }
                });

            const ContentDialogResult result = co_await controls_.presenter()(*guard);
            // A dialog that went away during the wait ends the edit without showing the editor
            // again.
            if (!guard) co_return;

            // Tested before the result, because a request closes the dialog through reject() and
            // would otherwise pass for a cancel.
            if (pass->request != designer::NoRequest) {
                returnTo = pass->opener;
                // Everything typed so far goes into the next dialog.
                working = readItemEditor(*form, working);
                if (pass->request == designer::EnterPrice) {
                    // A refused entry ends the edit with its message, below.
                    co_await editPrice(working);
                } else {
                    designer::applyBranchRequest(working, pass->request, pass->requestIndex);
                }
                // Leaving the pass also ends its guard, so the old dialog goes before the next one
                // is made.
                continue;
            }

            if (result == ContentDialogResult::Primary && pass->accepted) {
                state_.edit([&](invoice::rules::Design& design) {
                    design = designer::withItem(std::move(design), std::move(*pass->accepted), index);
                });
                // For a new item the index is the former number of items: with three items before,
                // the added one is selected as 3.
                state_.select(index);
            }
            // Runs after a cancel too, so the editor is shown again either way.
            edited_();
            co_return;
        }
    } catch (const std::exception& failure) {
        controls_.message(toQString(failure.what()));
    }
}

}  // namespace pole::ui
