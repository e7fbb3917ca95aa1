#include "Invoice/designer/ui/PreviewOptionsDialog.h"

#include "Invoice/InvoicePdf.h"
#include "Invoice/designer/DesignerState.h"
#include "Invoice/designer/PreviewOptions.h"
#include "Invoice/designer/ui/DesignerControls.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>

namespace pole::ui {

namespace {

// The date edit's "no date" value, shown as "Choose a date".
const QDate noDate(1900, 1, 1);

// A day of the calendar is a touch target.
constexpr int dayCell = 48;

// Opens the calendar on this month while no date is chosen, not on the
// placeholder's, with today under the keyboard (nothing is chosen until a
// day is taken).
class CalendarToToday : public QObject {
public:
    CalendarToToday(QDateEdit* edit) : QObject(edit), edit_(edit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && edit_->date() == noDate) {
            const QDate today = QDate::currentDate();
            QCalendarWidget* calendar = edit_->calendarWidget();
            const QSignalBlocker quiet(calendar);
            calendar->setSelectedDate(today);
            calendar->setCurrentPage(today.year(), today.month());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDateEdit* edit_;
};

// With no date chosen, the first step of the arrow keys (or the wheel) is
// today, so the keyboard alone can choose a date.
class InvoiceDateEdit : public QDateEdit {
public:
    void stepBy(int steps) override {
        if (date() == noDate) {
            setDate(QDate::currentDate());
            return;
        }
        QDateEdit::stepBy(steps);
    }

protected:
    // Tab goes on to the next control, not to the date's next part (the
    // arrow keys move between the parts).
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

    StepEnabled stepEnabled() const override {
        return date() == noDate ? StepUpEnabled | StepDownEnabled : QDateEdit::stepEnabled();
    }
};

QDateEdit* dateField(QWidget* panel, const QString& caption) {
    auto* title = new QLabel(caption);
    auto* edit = new InvoiceDateEdit;
    edit->setCalendarPopup(true);
    edit->setMinimumDate(noDate);
    edit->setSpecialValueText(QStringLiteral("Choose a date"));
    edit->setDate(noDate);
    edit->setDisplayFormat(QStringLiteral("dddd, MMMM d, yyyy"));
    edit->setMinimumHeight(48);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    edit->setAccessibleName(caption);
    edit->setAccessibleDescription(caption);
    QCalendarWidget* calendar = edit->calendarWidget();
    calendar->installEventFilter(new CalendarToToday(edit));
    // Seven days a row, six weeks and the day names, each a touch target.
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    if (auto* days = calendar->findChild<QTableView*>()) days->setMinimumSize(7 * dayCell, 7 * dayCell);
    // The popup takes the calendar's size hint, which knows nothing of the
    // days' size: held at its layout's minimum, every week is in view.
    if (calendar->layout()) calendar->setMinimumSize(calendar->layout()->minimumSize());
    title->setBuddy(edit);
    QWidget* field = stackPanel(4);
    append(field, title);
    append(field, edit);
    append(panel, field);
    return edit;
}

}  // namespace

std::int32_t invoiceDayOf(QDate date) {
    constexpr std::int64_t ticksPerMillisecond = 10000;
    constexpr std::int64_t millisecondsTo1970 = 11644473600000;
    // A date picker's value is the chosen day at the time it was picked;
    // noon is that day in every zone's local time.
    const QDateTime local(date, QTime(12, 0), Qt::LocalTime);
    return invoice::invoiceDay((local.toMSecsSinceEpoch() + millisecondsTo1970) * ticksPerMillisecond);
}

QCoro::Task<std::optional<PreviewChoice>> previewOptionsDialog(DesignerControls& controls,
                                                               std::vector<config::Customer> customers) {
    ScopedDialog dialog = controls.styleDialog(QStringLiteral("Invoice options"));
    QWidget* panel = stackPanel(12);
    std::vector<std::string> names;
    for (const config::Customer& customer : customers) names.push_back(customer.name);
    QComboBox* customer =
        choice(panel, QStringLiteral("Customer"), names.empty() ? std::string() : names.front(), names, nullptr, false);
    QDateEdit* date = dateField(panel, QStringLiteral("Invoice Date"));
    QLineEdit* number = text(panel, QStringLiteral("Invoice Number"), std::string(), 64, nullptr, false,
                             [](const std::string& typed) { return invoice::invoiceNumberAccepted(typed); });
    QLabel* dateText = wrappedText(QString());
    append(panel, dateText);
    DesignerControls::setDialogContent(*dialog, panel);
    dialog->setPrimaryButtonText(QStringLiteral("Preview"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    dialog->setPrimaryButtonEnabled(false);
    // The date is wanted until one is chosen.
    QLabel* dateCaption = nullptr;
    for (QLabel* line : panel->findChildren<QLabel*>())
        if (line->buddy() == date) dateCaption = line;
    if (dateCaption) markValid(dateCaption, false);

    const auto rule = [dialog = dialog.get(), customer, date, number, dateText, dateCaption] {
        const bool dated = date->date() != noDate;
        const QString shown = dated ? toQString(invoice::longDateText(invoiceDayOf(date->date()))) : QString();
        dateText->setText(shown);
        dateText->setAccessibleName(shown);
        if (dateCaption) markValid(dateCaption, dated);
        dialog->setPrimaryButtonEnabled(customer->currentIndex() >= 0 && dated &&
                                        invoice::invoiceNumberAccepted(toUtf8(number->text())));
    };
    QObject::connect(customer, &QComboBox::currentIndexChanged, dialog, rule);
    QObject::connect(date, &QDateEdit::dateChanged, dialog, rule);
    QObject::connect(number, &QLineEdit::textChanged, dialog, rule);

    const ContentDialogResult result = co_await controls.presenter()(*dialog);
    std::optional<PreviewChoice> chosen;
    if (dialog) {
        if (result == ContentDialogResult::Primary && customer->currentIndex() >= 0 && date->date() != noDate) {
            chosen = PreviewChoice{toUtf8(customer->currentText()), invoiceDayOf(date->date()), toUtf8(number->text())};
        }
        dialog.reset();
    }
    co_return chosen;
}

}  // namespace pole::ui
