/*
 * Builds the rows of controls that show and edit one inspection record, and ties its text boxes,
 * check boxes and lists to that record in both directions. A user's change goes through
 * Form::send, or straight to RecordEditor::apply for treatment counts, while a closure entered in
 * FieldViews reads the record again and redraws the control. One shared Form is kept alive by
 * these closures, but it only refers to the editor and the views. The row functions here collect
 * their cells in a temporary panel or a grid before appending them to the caller's panel.
 */
#include "Entry/ui/PoleForm.h"

#include "Entry/BrandChoice.h"
#include "Entry/FieldViews.h"
#include "Entry/PoleForm.h"
#include "Entry/RecordEditor.h"
#include "Entry/ui/FieldControls.h"
#include "Entry/ui/PoleFormWidgets.h"
#include "Records/ConstructionEntry.h"
#include "Records/Database.h"
#include "Records/FieldRules.h"
#include "Records/ReferenceStore.h"
#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

namespace pole::ui {
namespace {

// Sizes the first two columns of the identification row on every resize.
class IdentificationWidths : public QObject {
public:
    // The row is both the watched widget and the parent, so this object needs no other owner and
    // goes away with the row.
    IdentificationWidths(QWidget* row, QWidget* reference, QWidget* first, QWidget* second)
        : QObject(row), reference_(reference), first_(first), second_(second) {
        row->installEventFilter(this);
    }

    // A missing or destroyed reference widget counts as width 0. The result is rounded to the
    // nearest whole pixel and fixed on both columns, so they stay equally wide.
    void apply(double widthAtHand) {
        const double reference = reference_ ? reference_->width() : 0;
        const int width = static_cast<int>(std::lround(identificationColumnWidth(reference, widthAtHand)));
        first_->setFixedWidth(width);
        second_->setFixedWidth(width);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The width comes from the event, which carries the row's new size.
        if (event->type() == QEvent::Resize) apply(static_cast<QResizeEvent*>(event)->size().width());
        // Returning false lets the row handle the event itself as well.
        return false;
    }

private:
    // Held weakly because the reference widget is handed in from outside and may be destroyed
    // before this row; the pointer then turns null.
    QPointer<QWidget> reference_;
    QWidget* first_;
    QWidget* second_;
};

// What every row sends its changes to and enters its controls in.
struct Form {
    // References, not owned: the shared Form keeps itself alive for the closures, but not the
    // editor or the views.
    RecordEditor& editor;
    FieldViews& views;
    PoleFormOptions options;

    const Inspection& record() const { return editor.record(); }
    // A failed save keeps the edit.
    void send(std::string key, std::string value) {
        editor.apply(fieldChange(std::move(key), std::move(value), FailedSave::Kept));
    }
};

// A one-line box of the field `key`, shown again after its changes.
QLineEdit* textBox(QWidget* panel, const std::shared_ptr<Form>& form, const QString& caption, const std::string& key,
                   int maximumLength, std::function<bool(const std::string&)> validate = {}) {
    // Reads the current record on each call, so the same closure gives the first text and every
    // later refresh. Location and pole number are members of the record; other keys go through the
    // general field lookup.
    const auto value = [form, key] {
        const Inspection& record = form->record();
        if (key == "location") return record.header.location;
        return key == "pole_number" ? record.pole_number : inspectionFieldText(record, key);
    };
    QLineEdit* box = text(
        panel, caption, value(), maximumLength, [form, key](std::string typed) { form->send(key, std::move(typed)); },
        false, std::move(validate));
    keepSingleLine(box);
    // The view holds the box weakly: an entry that outlives the box holds null, not a dangling
    // pointer.
    form->views.add(key, [box = QPointer<QLineEdit>(box), value] { showText(box, value()); });
    return box;
}

// A check box storing "1" or "0" under `key`.
QCheckBox* flagBox(QWidget* panel, const QString& caption, const std::shared_ptr<Form>& form, const char* key) {
    // Only the exact text "1" shows as checked; an empty or different value shows as unchecked.
    // The closures keep the key as a bare pointer, so it must point to text that outlives them,
    // such as the literals passed here.
    QCheckBox* box = check(panel, caption, inspectionFieldText(form->record(), key) == "1",
                           [form, key](bool checked) { form->send(key, checked ? "1" : "0"); });
    box->setAccessibleName(caption);
    form->views.add(key, [form, key, box = QPointer<QAbstractButton>(box)] {
        showChecked(box, inspectionFieldText(form->record(), key) == "1");
    });
    return box;
}

// With an earlier inspection the row has two cells weighted 1 to 2, its pole number first and then
// the location. Without one, the location is the only cell and gets a single weight, so the
// weights match the cells in both cases.
void locationRow(QWidget* panel, const std::shared_ptr<Form>& form, Database& database) {
    const auto previous = database.previousInspection(form->record().id);
    QWidget* row = stackPanel();
    if (previous) {
        QWidget* last = bottomPanel(0);
        QLabel* line = wrappedText(QStringLiteral("Last Pole #: ") + toQString(previous->pole_number));
        line->setContentsMargins(0, 0, 0, 12);
        append(last, line);
        append(row, last);
    }
    textBox(row, form, QStringLiteral("Location"), "location", locationMaximumLength);
    if (previous) appendColumns(panel, row, {1, 2}, weightedRowSpacing);
    else appendColumns(panel, row, {1}, weightedRowSpacing);
}

// A three-column grid: pole number and date get equal fixed widths from IdentificationWidths, and
// the check box column, the only one with a stretch, takes the rest.
void identificationRow(QWidget* panel, const std::shared_ptr<Form>& form) {
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(2, 1);

    QWidget* number = bottomPanel(0);
    textBox(number, form, QStringLiteral("Pole #"), "pole_number", poleNumberMaximumLength,
            [](const std::string& text) { return isPoleNumberText(text); });
    grid->addWidget(number, 0, 0);

    QWidget* date = bottomPanel(8);
    QLabel* dateCaption = wrappedText(QStringLiteral("Date"));
    dateCaption->setAlignment(Qt::AlignHCenter);
    auto* dateButton = new QPushButton;
    // In a dialog, Qt lets Enter press an auto-default button; switching that off keeps Enter in a
    // text box from opening the date editor.
    dateButton->setAutoDefault(false);
    dateButton->setMinimumHeight(formControlMinimumHeight);
    dateButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFieldButtonStyle(dateButton);
    // Fills the button's text, its accessible name and the caption's validity mark together, so
    // that they can't disagree. It returns early once either widget is gone, as the views may
    // still hold this closure.
    const auto showDate = [form, button = QPointer<QPushButton>(dateButton), caption = QPointer<QLabel>(dateCaption)] {
        if (!button || !caption) return;
        const QString dateText = toQString(dateButtonText(form->record()));
        button->setText(dateText);
        button->setAccessibleName(QStringLiteral("Date ") + dateText);
        markValid(caption, isValidVintage(inspectionFieldText(form->record(), "vintage")));
    };
    showDate();
    // The text is built from the whole record but refreshed under this one key, so a change to the
    // date has to be announced as "vintage".
    form->views.add("vintage", showDate);
    // A click changes nothing in the record by itself; it only runs the callback, and does nothing
    // when none was given.
    QObject::connect(dateButton, &QPushButton::clicked, dateButton, [editDate = form->options.editDate] {
        if (editDate) editDate();
    });
    append(date, dateCaption);
    append(date, dateButton);
    grid->addWidget(date, 0, 1);

    QWidget* estimated = bottomPanel(0);
    flagBox(estimated, QStringLiteral("Estimated?"), form, "estimated");
    grid->addWidget(estimated, 0, 2);

    auto* widths = new IdentificationWidths(row, form->options.reference, number, date);
    // The row has had no resize event yet, so the first widths are worked out from the panel's
    // width. Later ones use the row's own width.
    widths->apply(panel->width());
    append(panel, row);
}

// The two brand lists write their codes to the record themselves, while the construction button
// only opens an editor through its callback. The reference store is a local, needed just while the
// lists are filled, so no closure may capture it.
void catalogRow(QWidget* panel, const std::shared_ptr<Form>& form, Database& database) {
    const ReferenceStore references(database);
    QWidget* row = stackPanel();
    struct Brandfield {
        const char* caption;
        const char* key;
        std::vector<std::string> codes;
    };
    const Brandfield fields[] = {{"Species", "species", {"SP", "DF", "WC", "WL"}},
                                 {"Orig Treat", "preservative", {"C", "P", "CCA", "N"}}};
    for (const auto& field : fields) {
        // An owned copy that the closures below capture by value; they run long after the loop and
        // its array are gone.
        const std::string key = field.key;
        QComboBox* list = brandChoice(row, QString::fromUtf8(field.caption), inspectionFieldText(form->record(), key),
                                      brandCatalog(references.referenceValues(key)), form->options.helpIcon,
                                      [form, key](std::string code) { form->send(key, std::move(code)); },
                                      form->options.brandHelp, field.codes);
        form->views.add(key, [form, key, list = QPointer<QComboBox>(list)] {
            showChoice(list, inspectionFieldText(form->record(), key));
        });
    }

    QWidget* construction = bottomPanel(8);
    QLabel* caption = wrappedText(QStringLiteral("Construction"));
    caption->setAlignment(Qt::AlignHCenter);
    // The same text serves as the button's face and, after the word "Construction", as its
    // accessible name.
    const QString selection = toQString(readConstructionSelection(form->record()).text());
    auto* button = new WrappedButton(selection);
    button->setAccessibleName(QStringLiteral("Construction ") + selection);
    button->setMinimumWidth(0);
    setFieldButtonStyle(button);
    QObject::connect(button, &QPushButton::clicked, button, [editConstruction = form->options.editConstruction] {
        if (editConstruction) editConstruction();
    });
    append(construction, caption);
    append(construction, button);
    append(row, construction);
    appendColumns(panel, row, {1, 1, 1}, weightedRowSpacing);
}

QComboBox* codeList(QWidget* panel, const QString& caption, const std::string& selected,
                    const std::vector<std::string>& items, std::function<void(std::string)> onChange, bool required,
                    int leftPadding) {
    QComboBox* list = choice(panel, caption, selected, items, std::move(onChange), required);
    list->setMinimumWidth(0);
    // Style sheet padding runs top, right, bottom, left, so a leftPadding of 6 gives "5px 20px 5px
    // 6px"; only the left side differs between callers.
    list->setStyleSheet(QStringLiteral("QComboBox { padding: 5px 20px 5px %1px; }").arg(leftPadding));
    return list;
}

// Class and height are lists of reference codes sent as plain field changes. The circumference
// cell is built by measurementCell from the host instead.
void sizeRow(QWidget* panel, const std::shared_ptr<Form>& form, Database& database, const MeasurementHost& host) {
    const ReferenceStore references(database);
    QWidget* row = stackPanel();
    for (const auto& [caption, key] : {std::pair{"Class", "class"}, std::pair{"Height", "height"}}) {
        const std::string field = key;
        QComboBox* list = codeList(row, QString::fromUtf8(caption), inspectionFieldText(form->record(), field),
                                   references.referenceCodes(field),
                                   [form, field](std::string text) { form->send(field, std::move(text)); }, true, 8);
        form->views.add(field, [form, field, list = QPointer<QComboBox>(list)] {
            showChoice(list, inspectionFieldText(form->record(), field));
        });
    }
    measurementCell(row, host, "original", QStringLiteral("Circumference"));
    appendColumns(panel, row, {1, 1, 1}, weightedRowSpacing);
}

// Each treatment list reads two fields, a count and a flag, and treatmentSelection turns the pair
// into the item to select.
void treatmentRow(QWidget* panel, const std::shared_ptr<Form>& form) {
    QWidget* row = stackPanel();
    QWidget* prior = bottomPanel(0);
    QLineEdit* priorBox = textBox(prior, form, QStringLiteral("Prior Insp"), "previous_treatment",
                                  priorInspectionMaximumLength);
    priorBox->setMinimumWidth(0);
    append(row, prior);

    QWidget* internal = bottomPanel(0);
    flagBox(internal, QStringLiteral("IT"), form, "internal_treat")->setMinimumWidth(0);
    append(row, internal);

    for (const auto& [caption, countKey, flagKey] :
         {std::tuple{"Boron Rods", "boron_count", "boron"}, std::tuple{"Tamblex\u2122", "tamblex_count", "tamblex"}}) {
        const TreatmentSelection selection = treatmentSelection(form->record(), countKey, flagKey);
        QWidget* cell = bottomPanel(0);
        const std::string key = countKey;
        const std::string flag = flagKey;
        QComboBox* list = codeList(cell, QString::fromUtf8(caption), selection.selected, treatmentCountItems(),
                                   [form, key](std::string count) {
                                       // Goes past Form::send because setTreatmentCount works on
                                       // the whole record, not on one field's text. The inner
                                       // lambda borrows key and count by reference, so it is valid
                                       // only while this handler runs and must not be stored.
                                       form->editor.apply({key,
                                                           [&key, &count](Inspection& record) {
                                                               setTreatmentCount(record, key, count);
                                                           },
                                                           FailedSave::Kept});
                                   },
                                   false, 6);
        // Works out the selection again from both the count and the flag, although it is entered
        // under the count's key alone.
        form->views.add(key, [form, key, flag, list = QPointer<QComboBox>(list)] {
            showChoice(list, treatmentSelection(form->record(), key, flag).selected);
        });
        // Qt shows a combo box's placeholder only while no item is selected, so it marks a legacy
        // treatment without adding an item to the list.
        if (selection.legacyApplied) {
            list->setPlaceholderText(QString::fromUtf8(legacyAppliedPlaceholder));
            list->setToolTip(QString::fromUtf8(legacyAppliedTip));
            // The explanation goes away at the first change of selection; the connection then
            // ends, as it is single-shot. Using the list as context also ends it if the list is
            // destroyed first.
            QObject::connect(list, &QComboBox::currentIndexChanged, list, [list] { list->setToolTip(QString()); },
                             Qt::SingleShotConnection);
        }
        append(row, cell);
    }
    // The weights add up to 4.0, so the cells get 30, 15, 25 and 30 percent of the width left
    // after spacing, in the order they were appended.
    appendColumns(panel, row, {1.2, 0.6, 1.0, 1.2}, weightedRowSpacing);
}

}  // namespace

void poleForm(QWidget* panel, RecordEditor& editor, FieldViews& views, Database& database, PoleFormOptions options) {
    // Kept by the handlers and views of its controls.
    const auto form = std::make_shared<Form>(Form{editor, views, std::move(options)});
    // Built from form->options because the options parameter was moved from just above; reading
    // the parameter here would give emptied callbacks.
    const MeasurementHost host{&editor,
                               &views,
                               form->options.editField,
                               form->options.helpIcon,
                               form->options.calculatorEnabled,
                               form->options.calculator,
                               form->options.multipleMethods};
    locationRow(panel, form, database);
    identificationRow(panel, form);
    catalogRow(panel, form, database);
    sizeRow(panel, form, database, host);

    QWidget* circumference = stackPanel();
    measurementCell(circumference, host, "effective", QStringLiteral("Eff Circ"));
    measurementCell(circumference, host, "decay_this", QStringLiteral("Decay This Cycle"));
    measurementCell(circumference, host, "decay_last", QStringLiteral("Decay Last Cycle"));
    appendColumns(panel, circumference, {1, 1, 1}, weightedRowSpacing);

    treatmentRow(panel, form);
    inspectionMethodRow(panel, host);
}

}  // namespace pole::ui
