/*
 * Builds the header controls and ties each one to the record in a loop. An edit goes through
 * FormContext::send() to the editor under a key, and a view entered under that key reads the
 * record again and shows it. The show functions raise no signals, so a refresh does not come back
 * as an edit. The handlers share one FormContext, which refers to the editor without owning it.
 * Township, range and section also decide whether Side can be chosen.
 */
#include "Entry/ui/HeaderForm.h"

#include "Configuration/WeatherChoices.h"
#include "Configuration/WeatherText.h"
#include "Entry/FieldViews.h"
#include "Entry/HeaderForm.h"
#include "Entry/RecordEditor.h"
#include "Entry/ui/FieldControls.h"
#include "UI/ui/Widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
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
        // QLineEdit drops an edit judged Invalid and keeps its former text. Intermediate is not
        // used, since any text that may be typed is also one that may stay.
        return acceptsJobNumberEdit(toUtf8(input)) ? Acceptable : Invalid;
    }
};

struct FormContext {
    RecordEditor& editor;
    FieldViews& views;
    std::function<void(std::string)> report;

    const Inspection& record() const { return editor.record(); }
    // Side goes with an incomplete group, whatever the change; a failed save
    // keeps the edit.
    void send(std::string key, std::function<void(Inspection&)> write) {
        // refreshSide() runs after the write, so it judges the township, range and section that
        // the edit leaves behind.
        editor.apply({std::move(key),
                      [write = std::move(write)](Inspection& record) {
                          write(record);
                          pole::refreshSide(record);
                      },
                      FailedSave::Kept});
    }
    void reportIf(const std::optional<std::string>& message) {
        if (message && report) report(*message);
    }
};

// Moves the panel's children into a row of two equal columns and appends it.
void appendPair(QWidget* panel, QWidget* pair) {
    // columns() has to take the children out first; deleting the pair before that would delete the
    // controls with it.
    append(panel, columns(pair, {1, 1}, 8));
    delete pair;
}

// The key names both the change and the view. It is captured as a bare pointer, so it must outlive
// the widgets, as a string literal does.
void plssText(QWidget* panel, const std::shared_ptr<FormContext>& form, PlssPart part, const char* key) {
    const PlssField& field = plssField(part);
    QPointer<QLineEdit> box = text(panel, QString::fromUtf8(field.caption), plssFieldText(form->record(), part), 4,
                                   [form, part, key](std::string typed) {
                                       std::optional<std::string> message;
                                       // message and typed are captured by reference, so the
                                       // change has to run before send() returns.
                                       form->send(key, [&message, part, &typed](Inspection& record) {
                                           message = applyPlssText(record, part, typed);
                                       });
                                       form->reportIf(message);
                                   },
                                   false, {});
    form->views.add(key, [form, box, part] { showText(box, plssFieldText(form->record(), part)); });
}

}  // namespace

void headerForm(QWidget* panel, RecordEditor& editor, FieldViews& views, std::function<void(std::string)> report,
                const std::vector<std::string>& customers, QLabel* weatherLine) {
    auto form = std::make_shared<FormContext>(FormContext{editor, views, std::move(report)});
    const Header& header = editor.record().header;

    QWidget* first = stackPanel();
    QPointer<QLineEdit> job = text(
        first, QStringLiteral("Job Number"), header.job_number, 16,
        [form](std::string typed) { form->send("job_number", [&typed](Inspection& r) { r.header.job_number = typed; }); },
        false, [](const std::string& typed) { return isValidJobNumber(typed); });
    // Given after the starting text and owned by the box. It judges edits, so a stored number that
    // breaks the rule is still shown.
    job->setValidator(new JobNumberValidator(job));
    views.add("job_number", [form, job] { showText(job, form->record().header.job_number); });
    QPointer<QComboBox> customer =
        choice(first, QStringLiteral("Customer"), header.customer, withRecordCustomer(customers, header.customer),
               [form](std::string chosen) {
                   form->send("customer", [&chosen](Inspection& r) { r.header.customer = chosen; });
               },
               true);
    views.add("customer", [form, customer] { showChoice(customer, form->record().header.customer); });
    // With a label passed in, no drop-down and no "weather" view are made, so nothing here
    // refreshes it.
    if (weatherLine) {
        append(first, weatherLine);
    } else {
        QPointer<QComboBox> weather =
            choice(first, QStringLiteral("Weather"), weather::conditionText(header.weather),
                   config::weatherChoices(header.weather),
                   [form](std::string chosen) {
                       form->send("weather", [&chosen](Inspection& r) {
                           // The stored weather can hold more than the condition: conditionText()
                           // takes the condition out for the list, and here the whole text is
                           // passed along with the new choice.
                           r.header.weather = weather::replaceCondition(r.header.weather, chosen);
                       });
                   },
                   true);
        views.add("weather",
                  [form, weather] { showChoice(weather, weather::conditionText(form->record().header.weather)); });
    }
    QPointer<QLineEdit> map = text(
        first, QStringLiteral("Map number"), header.map_number, 55,
        [form](std::string typed) { form->send("map_number", [&typed](Inspection& r) { r.header.map_number = typed; }); },
        false, {});
    views.add("map_number", [form, map] { showText(map, form->record().header.map_number); });
    append(panel, responsive(first));
    delete first;

    QWidget* plss = stackPanel();
    plssText(plss, form, PlssPart::Township, "township");
    plssText(plss, form, PlssPart::Range, "range");
    appendPair(panel, plss);

    QWidget* sectionRow = stackPanel();
    QPointer<QLineEdit> section = text(sectionRow, QStringLiteral("Section"), sectionFieldText(editor.record()), 2,
                                       [form](std::string typed) {
                                           std::optional<std::string> message;
                                           form->send("section", [&message, &typed](Inspection& record) {
                                               message = applySectionText(record, typed);
                                           });
                                           form->reportIf(message);
                                       },
                                       true, {});
    views.add("section", [form, section] { showText(section, sectionFieldText(form->record())); });
    // No handler is passed yet; the one connected below works on the index, so it can tell no
    // selection from the empty item.
    QPointer<QComboBox> side = choice(sectionRow, QStringLiteral("Side"), header.side, sideChoices(), {}, false);
    // Side is offered only with a complete group; otherwise it shows the
    // empty item.
    const auto showSide = [form, side] {
        if (!side) return;
        const Header& now = form->record().header;
        const bool complete = now.hasCompletePlss();
        side->setEnabled(complete);
        // showChoice() blocks the list's signals, so emptying it here sends no edit. With township
        // and range filled but no section, for instance, the list is disabled and shows the empty
        // item.
        showChoice(side, complete ? now.side : std::string());
    };
    showSide();
    // Township, range and section are included because a change to one of them can complete or
    // break the group.
    for (const char* key : {"township", "range", "section", "side"}) views.add(key, showSide);
    // Attached only now, so the first refresh calls nothing.
    QObject::connect(side, &QComboBox::currentIndexChanged, side, [form, side](int index) {
        if (index < 0) return;
        const std::string chosen = toUtf8(side->itemText(index));
        form->send("side", [&chosen](Inspection& r) {
            // Checked again on the record being changed, so the pick is not stored with an
            // incomplete group even if the list was still enabled.
            r.header.side = r.header.hasCompletePlss() ? chosen : std::string();
        });
    });
    appendPair(panel, sectionRow);
}

}  // namespace pole::ui
