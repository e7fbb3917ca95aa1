#include "UI/ui/NumericDialog.h"

#include "UI/WidgetRules.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/Widgets.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <system_error>
#include <utility>

namespace pole::ui {
namespace {

constexpr int keypadColumns = 3;
constexpr int keyMinimumWidth = 64;

const QString hoursHint = QStringLiteral("0-24 hours; quarter hours: .25, .5, .75");

// Whether the keypad takes one more digit: four characters for a year,
// three before the point (seven for a price) and two after it for decimal
// values, three for anything else.
bool takesDigit(const NumericEntry& entry) {
    const std::string& text = entry.valueText;
    if (entry.fieldKey == "vintage") return text.size() < 4;
    if (!entry.isDecimal()) return text.size() < 3;
    const auto point = text.find('.');
    if (point == std::string::npos) return text.size() < (entry.isPrice() ? 7u : 3u);
    return text.size() - point - 1 < 2;
}

QPushButton* keypadButton(const QString& caption) {
    auto* button = new QPushButton;
    setCaption(button, caption);
    button->setAutoDefault(false);
    button->setMinimumHeight(formControlMinimumHeight);
    button->setMinimumWidth(keyMinimumWidth);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// Hides itself on "Dismiss" or a tap elsewhere, and then calls `closed`.
class RangeWarning : public QFrame {
public:
    RangeWarning(QWidget* parent, std::function<void()> closed)
        : QFrame(parent, Qt::Popup), closed_(std::move(closed)) {
        setFrameShape(QFrame::StyledPanel);
        setAccessibleName(QStringLiteral("Range warning"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(12);
        layout->addWidget(wrappedText(QStringLiteral("Value out of range")));
        QPushButton* dismiss = keypadButton(QStringLiteral("Dismiss"));
        layout->addWidget(dismiss);
        connect(dismiss, &QPushButton::clicked, this, &QWidget::hide);
    }

    void showAt(QWidget* anchor) {
        adjustSize();
        const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
        move(below.x() + (anchor->width() - width()) / 2, below.y());
        show();
    }

protected:
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        if (closed_) closed_();
    }

private:
    std::function<void()> closed_;
};

}  // namespace

QCoro::Task<std::optional<QString>> showNumericDialog(NumericEntry entry, std::string fieldKey, QString title,
                                                      QWidget* owner, DialogPresenter presenter,
                                                      NoticeCallback notice, std::shared_ptr<bool> estimate) {
    (void)estimate;
    auto working = std::make_shared<NumericEntry>(std::move(entry));
    auto result = std::make_shared<std::optional<std::string>>();
    const bool hours = fieldKey == "timesheet_hours";
    QPointer<ContentDialog> dialog;
    try {
        dialog = new ContentDialog(owner);
        dialog->setTitle(title);

        QWidget* panel = stackPanel(12);
        if (hours) append(panel, wrappedText(hoursHint));
        auto* readOut = new QLabel;
        readOut->setTextFormat(Qt::PlainText);
        readOut->setAlignment(Qt::AlignHCenter);
        readOut->setObjectName(QStringLiteral("value"));
        QFont big = readOut->font();
        big.setPixelSize(28);
        readOut->setFont(big);
        append(panel, readOut);
        auto* keypad = new QWidget;
        auto* grid = new QGridLayout(keypad);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(12);
        for (int column = 0; column < keypadColumns; ++column) grid->setColumnStretch(column, 1);
        append(panel, keypad);
        QPushButton* accept = keypadButton(QStringLiteral("Accept"));
        accept->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        accept->setStyleSheet(QStringLiteral(
            "QPushButton, QPushButton:hover, QPushButton:pressed { background-color: #147337; color: #FFFFFF;"
            " border: none; border-radius: 4px; }"));
        append(panel, accept);

        auto refresh = [working, readOut, accept] {
            readOut->setText(toQString(working->valueText));
            // Assistive technology reads a label's name, not its text.
            readOut->setAccessibleName(working->valueText.empty()
                                           ? QStringLiteral("Value")
                                           : QStringLiteral("Value: ") + toQString(working->valueText));
            accept->setVisible(working->valid());
        };
        refresh();
        auto* warning = new RangeWarning(dialog, [working, refresh] {
            working->valueText.clear();
            refresh();
        });
        // After a key: refresh, then warn when the value has gone out of range.
        auto edited = [working, refresh, warning, readOut] {
            refresh();
            if (working->exceedsMaximum()) warning->showAt(readOut);
        };

        const QStringList keys = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", hours ? "." : "Clear", "Back"};
        for (int i = 0; i < keys.size(); ++i) {
            const QString label = keys[i];
            QPushButton* key = keypadButton(label);
            const GridCell cell = gridCell(i, keypadColumns);
            grid->addWidget(key, cell.row, cell.column);
            QObject::connect(key, &QPushButton::clicked, key, [label, working, edited, dialog] {
                if (label == "Back") {
                    if (dialog) dialog->reject();
                    return;
                }
                if (label == "Clear") {
                    working->valueText.clear();
                } else if (label == ".") {
                    working->appendPoint();
                } else if (takesDigit(*working)) {
                    working->valueText += label.toStdString();
                }
                edited();
            });
        }

        auto* layout = static_cast<QBoxLayout*>(panel->layout());
        if (hours) {
            QPushButton* clear = keypadButton(QStringLiteral("Clear"));
            layout->insertWidget(layout->count() - 1, clear);
            QObject::connect(clear, &QPushButton::clicked, clear, [working, refresh] {
                working->valueText.clear();
                refresh();
            });
        } else if (working->isDecimal()) {
            QPushButton* point = keypadButton(QStringLiteral("."));
            layout->insertWidget(2, point);
            QObject::connect(point, &QPushButton::clicked, point, [working, refresh] {
                working->appendPoint();
                refresh();
            });
        }
        QObject::connect(accept, &QPushButton::clicked, accept, [working, result, dialog] {
            if (!working->valid()) return;
            *result = working->valueText;
            if (dialog) dialog->reject();
        });
        dialog->setContent(panel);

        co_await presenter(*dialog);
    } catch (const std::system_error& error) {
        if (dialog) dialog->deleteLater();
        if (notice) notice(QStringLiteral("Numeric keypad unavailable: ") + toQString(error.what()));
        co_return std::nullopt;
    }
    if (dialog) dialog->deleteLater();
    if (!*result) co_return std::nullopt;
    co_return toQString(**result);
}

}  // namespace pole::ui
