#include "Entry/ui/HeaderForm.h"

#include "Configuration/WeatherChoices.h"
#include "Configuration/WeatherText.h"
#include "Entry/HeaderForm.h"
#include "UI/ui/Widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QValidator>

#include <memory>

namespace pole::ui {
namespace {

// Refuses a whole edit of the Job Number that would leave anything but
// empty text or 1-16 allowed characters, typed or pasted.
class JobNumberValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return acceptsJobNumberEdit(toUtf8(input)) ? Acceptable : Invalid;
    }
};

struct FormContext {
    Inspection& record;
    std::function<void()> onChange;
    std::function<void(std::string)> report;
    QComboBox* side = nullptr;

    void changed() {
        if (onChange) onChange();
    }
    void reportIf(const std::optional<std::string>& message) {
        if (message && report) report(*message);
    }
    // Side is offered only with a complete group; otherwise it shows the
    // empty item (the record's side is already cleared).
    void refreshSide() {
        if (!side) return;
        const bool complete = pole::refreshSide(record);
        side->setEnabled(complete);
        if (!complete) {
            const QSignalBlocker quiet(side);
            side->setCurrentIndex(0);
        }
    }
};

// Moves the panel's children into a row of two equal columns and appends it.
void appendPair(QWidget* panel, QWidget* pair) {
    append(panel, columns(pair, {1, 1}, 8));
    delete pair;
}

void plssText(QWidget* panel, const std::shared_ptr<FormContext>& form, PlssPart part) {
    const PlssField& field = plssField(part);
    text(panel, QString::fromUtf8(field.caption), plssFieldText(form->record, part), 4,
         [form, part](std::string typed) {
             const auto message = applyPlssText(form->record, part, typed);
             form->refreshSide();
             form->changed();
             form->reportIf(message);
         },
         false, {});
}

}  // namespace

void headerForm(QWidget* panel, Inspection& record, std::function<void()> onChange,
                std::function<void(std::string)> report, const std::vector<std::string>& customers,
                QLabel* weatherLine) {
    auto form = std::make_shared<FormContext>(FormContext{record, std::move(onChange), std::move(report)});
    Header& header = record.header;

    QWidget* first = stackPanel();
    QLineEdit* job = text(first, QStringLiteral("Job Number"), header.job_number, 16,
                          [form](std::string typed) {
                              form->record.header.job_number = std::move(typed);
                              form->changed();
                          },
                          false, [](const std::string& typed) { return isValidJobNumber(typed); });
    job->setValidator(new JobNumberValidator(job));
    choice(first, QStringLiteral("Customer"), header.customer, withRecordCustomer(customers, header.customer),
           [form](std::string chosen) {
               form->record.header.customer = std::move(chosen);
               form->changed();
           },
           true);
    if (weatherLine) {
        append(first, weatherLine);
    } else {
        choice(first, QStringLiteral("Weather"), weather::conditionText(header.weather),
               config::weatherChoices(header.weather),
               [form](std::string chosen) {
                   form->record.header.weather = weather::replaceCondition(form->record.header.weather, chosen);
                   form->changed();
               },
               true);
    }
    text(first, QStringLiteral("Map number"), header.map_number, 55,
         [form](std::string typed) {
             form->record.header.map_number = std::move(typed);
             form->changed();
         },
         false, {});
    append(panel, responsive(first));
    delete first;

    QWidget* plss = stackPanel();
    plssText(plss, form, PlssPart::Township);
    plssText(plss, form, PlssPart::Range);
    appendPair(panel, plss);

    QWidget* sectionRow = stackPanel();
    text(sectionRow, QStringLiteral("Section"), sectionFieldText(record), 2,
                              [form](std::string typed) {
                                  const auto message = applySectionText(form->record, typed);
                                  form->refreshSide();
                                  form->changed();
                                  form->reportIf(message);
                              },
                              true, {});
    QComboBox* side = choice(sectionRow, QStringLiteral("Side"), header.side, sideChoices(), {}, false);
    form->side = side;
    form->refreshSide();
    // Attached only now, so the first refresh calls nothing.
    QObject::connect(side, &QComboBox::currentIndexChanged, side, [form, side](int index) {
        if (index < 0) return;
        form->record.header.side =
            form->record.header.hasCompletePlss() ? toUtf8(side->itemText(index)) : std::string();
        form->changed();
    });
    appendPair(panel, sectionRow);
}

}  // namespace pole::ui
