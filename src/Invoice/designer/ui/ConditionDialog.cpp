#include "Invoice/designer/ui/ConditionDialog.h"

#include "Invoice/designer/ui/ConditionViews.h"
#include "UI/ui/Widgets.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <memory>
#include <utility>

namespace pole::ui {
namespace {

// A scroll area as tall as its content, up to its maximum height, so the
// dialog grows with the rule and scrolls only once the window is full.
class ConditionScroller : public QScrollArea {
public:
    explicit ConditionScroller(int maximumHeight) : limit_(maximumHeight) {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    void setContent(QWidget* content) {
        setWidget(content);
        content->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) fit();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    void fit() {
        QWidget* content = widget();
        if (!content || fitting_) return;
        fitting_ = true;
        const int width = viewport()->width();
        const int needed = content->hasHeightForWidth() && width > 0 ? content->heightForWidth(width)
                                                                     : content->sizeHint().height();
        const int height = std::min(std::max(needed, 0), limit_);
        // As wide as the narrowest arrangement of the rule, scroll bar
        // included, so nothing is cut off; the dialog stays inside its window.
        const int least = content->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
        if (least != minimumWidth()) setMinimumWidth(least);
        if (height != minimumHeight()) {
            setMinimumHeight(height);
            if (QWidget* dialog = window(); dialog && dialog->isVisible()) {
                dialog->resize(dialog->width(), dialog->minimumSizeHint().height());
            }
        }
        fitting_ = false;
    }

    int limit_;
    bool fitting_ = false;
};

}  // namespace

QCoro::Task<std::optional<invoice::rules::Condition>> editConditions(ConditionDialogRequest request) {
    const std::shared_ptr<InvoiceConditionBuilder> builder =
        InvoiceConditionBuilder::create(request.rule, std::move(request.catalog));
    std::optional<invoice::rules::Condition> accepted;

    ContentDialog dialog(request.window);
    if (request.style) request.style(dialog);
    dialog.setTitle(request.exclude ? QStringLiteral("EXCEPT WHEN - exclude matching records")
                                    : QStringLiteral("IF - choose matching records"));
    const QSize windowSize = request.window ? request.window->window()->size() : QSize(1280, 800);
    dialog.setMinimumWidth(std::clamp(windowSize.width() - 64, 240, 960));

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

    auto* scroller = new ConditionScroller(std::max(windowSize.height() - 240, 180));
    scroller->setContent(panel);
    dialog.setContent(scroller);
    dialog.setPrimaryButtonText(QStringLiteral("Apply conditions"));
    dialog.setCloseButtonText(QStringLiteral("Cancel"));
    dialog.setPrimaryButtonClick([&builder, &accepted, error, scroller](ContentDialogButtonClickEventArgs& args) {
        try {
            invoice::rules::Condition rule = builder->condition();
            rule.validate();
            accepted = std::move(rule);
        } catch (const std::exception& refusal) {
            error->setText(toQString(refusal.what()));
            error->setAccessibleName(error->text());
            args.cancel = true;
            // Once the line has its height, scroll it into view.
            QMetaObject::invokeMethod(
                scroller, [scroller, error] { scroller->ensureWidgetVisible(error); }, Qt::QueuedConnection);
        }
    });

    const ContentDialogResult result = co_await request.presenter(dialog);
    if (result != ContentDialogResult::Primary) co_return std::nullopt;
    co_return accepted;
}

}  // namespace pole::ui
