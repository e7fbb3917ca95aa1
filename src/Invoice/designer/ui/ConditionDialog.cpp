/*
 * Shows a modal editor for one include or exclude rule as a coroutine. A condition builder
 * supplies the tree of controls, the dialog is sized from its window, and the presenter is
 * awaited. The apply handler takes the rule out of the builder, validates it and stores it for the
 * task to return, or shows the refusal and keeps the dialog open.
 */
#include "Invoice/designer/ui/ConditionDialog.h"

#include "Invoice/designer/ui/ConditionViews.h"
#include "Invoice/designer/ui/FittedScroller.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace pole::ui {

QCoro::Task<std::optional<invoice::rules::Condition>> editConditions(ConditionDialogRequest request) {
    // Held here for as long as the dialog runs, since the handlers in the views keep only weak
    // pointers to the builder. It is made before the dialog, so a rule that cannot be opened
    // throws first.
    const std::shared_ptr<InvoiceConditionBuilder> builder =
        InvoiceConditionBuilder::create(request.rule, std::move(request.catalog));
    std::optional<invoice::rules::Condition> accepted;

    ScopedDialog dialog(request.window);
    if (request.style) request.style(*dialog);
    dialog->setTitle(request.exclude ? QStringLiteral("EXCEPT WHEN - exclude matching records")
                                     : QStringLiteral("IF - choose matching records"));
    const QSize windowSize = request.window ? request.window->window()->size() : QSize(1280, 800);
    // A window 600 wide gives a minimum of 536; without a window 1280 less 64 is cut to 960.
    dialog->setMinimumWidth(std::clamp(windowSize.width() - 64, 240, 960));

    auto* panel = stackPanel(12);
    label(panel,
          request.exclude ? QStringLiteral("Records matching these conditions are excluded from this item.")
                          : QStringLiteral("Count or calculate from records matching these conditions. An empty ALL "
                                           "group includes every record."),
          14);
    append(panel, builder->rootPanel());
    QLabel* error = wrappedText({});
    QPalette palette = error->palette();
    palette.setColor(QPalette::WindowText, errorColour());
    error->setPalette(palette);
    append(panel, error);
    qobject_cast<QBoxLayout*>(panel->layout())->addStretch(1);

    auto* scroller = new FittedScroller(std::max(windowSize.height() - 240, 180));
    scroller->setContent(panel);
    dialog->setContent(scroller);
    dialog->setPrimaryButtonText(QStringLiteral("Apply conditions"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    // The references to builder and accepted stay valid while the dialog is shown, because both
    // live in the coroutine frame until the await is over.
    dialog->setPrimaryButtonClick([&builder, &accepted, error, scroller](ContentDialogButtonClickEventArgs& args) {
        try {
            invoice::rules::Condition rule = builder->condition();
            // Validation comes before the result is stored, so accepted never holds a refused
            // rule.
            rule.validate();
            accepted = std::move(rule);
        } catch (const std::exception& refusal) {
            error->setText(toQString(refusal.what()));
            error->setAccessibleName(error->text());
            // Stops the button from closing the dialog, so the edited tree stays and can be
            // corrected.
            args.cancel = true;
            // Once the line has its height, scroll it into view.
            QMetaObject::invokeMethod(
                scroller, [scroller, error] { scroller->ensureWidgetVisible(error); }, Qt::QueuedConnection);
        }
    });

    const ContentDialogResult result = co_await request.presenter(*dialog);
    if (result != ContentDialogResult::Primary) co_return std::nullopt;
    co_return accepted;
}

}  // namespace pole::ui
