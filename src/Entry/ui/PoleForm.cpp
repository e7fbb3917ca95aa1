#include "Entry/ui/PoleForm.h"

#include "Entry/BrandChoice.h"
#include "Entry/PoleForm.h"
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
    IdentificationWidths(QWidget* row, QWidget* reference, QWidget* first, QWidget* second)
        : QObject(row), reference_(reference), first_(first), second_(second) {
        row->installEventFilter(this);
    }

    void apply(double widthAtHand) {
        const double reference = reference_ ? reference_->width() : 0;
        const int width = static_cast<int>(std::lround(identificationColumnWidth(reference, widthAtHand)));
        first_->setFixedWidth(width);
        second_->setFixedWidth(width);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) apply(static_cast<QResizeEvent*>(event)->size().width());
        return false;
    }

private:
    QPointer<QWidget> reference_;
    QWidget* first_;
    QWidget* second_;
};

QLineEdit* textBox(QWidget* panel, const QString& caption, const std::string& value, int maximumLength,
                   std::function<void(std::string)> onChange, std::function<bool(const std::string&)> validate = {}) {
    QLineEdit* box = text(panel, caption, value, maximumLength, std::move(onChange), false, std::move(validate));
    keepSingleLine(box);
    return box;
}

// A check box storing "1" or "0" under `key`.
QCheckBox* flagBox(QWidget* panel, const QString& caption, Inspection& record, const char* key,
                   const std::function<void()>& changed) {
    QCheckBox* box = check(panel, caption, inspectionFieldText(record, key) == "1",
                           [&record, key, changed](bool checked) {
                               record.fields[key] = checked ? "1" : "0";
                               if (changed) changed();
                           });
    box->setAccessibleName(caption);
    return box;
}

void locationRow(QWidget* panel, Inspection& record, Database& database, const PoleFormOptions& options) {
    const auto previous = database.previousInspection(record.id);
    QWidget* row = stackPanel();
    if (previous) {
        QWidget* last = bottomPanel(0);
        QLabel* line = wrappedText(QStringLiteral("Last Pole #: ") + toQString(previous->pole_number));
        line->setContentsMargins(0, 0, 0, 12);
        append(last, line);
        append(row, last);
    }
    textBox(row, QStringLiteral("Location"), record.header.location, locationMaximumLength,
            [&record, changed = options.changed](std::string text) {
                record.header.location = std::move(text);
                if (changed) changed();
            });
    if (previous) appendColumns(panel, row, {1, 2}, weightedRowSpacing);
    else appendColumns(panel, row, {1}, weightedRowSpacing);
}

void identificationRow(QWidget* panel, Inspection& record, const PoleFormOptions& options) {
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(2, 1);

    QWidget* number = bottomPanel(0);
    textBox(
        number, QStringLiteral("Pole #"), record.pole_number, poleNumberMaximumLength,
        [&record, changed = options.changed](std::string text) {
            record.pole_number = std::move(text);
            if (changed) changed();
        },
        [](const std::string& text) { return isPoleNumberText(text); });
    grid->addWidget(number, 0, 0);

    QWidget* date = bottomPanel(8);
    QLabel* dateCaption = wrappedText(QStringLiteral("Date"));
    dateCaption->setAlignment(Qt::AlignHCenter);
    markValid(dateCaption, isValidVintage(inspectionFieldText(record, "vintage")));
    const QString dateText = toQString(dateButtonText(record));
    auto* dateButton = new QPushButton(dateText);
    dateButton->setAccessibleName(QStringLiteral("Date ") + dateText);
    dateButton->setAutoDefault(false);
    dateButton->setMinimumHeight(formControlMinimumHeight);
    dateButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFieldButtonStyle(dateButton);
    QObject::connect(dateButton, &QPushButton::clicked, dateButton,
                     [editDate = options.editDate, dateButton, caption = QPointer<QLabel>(dateCaption)] {
                         if (editDate) editDate(dateButton, caption);
                     });
    append(date, dateCaption);
    append(date, dateButton);
    grid->addWidget(date, 0, 1);

    QWidget* estimated = bottomPanel(0);
    flagBox(estimated, QStringLiteral("Estimated?"), record, "estimated", options.changed);
    grid->addWidget(estimated, 0, 2);

    auto* widths = new IdentificationWidths(row, options.reference, number, date);
    widths->apply(panel->width());
    append(panel, row);
}

void catalogRow(QWidget* panel, Inspection& record, Database& database, const PoleFormOptions& options) {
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
        const std::string key = field.key;
        brandChoice(row, QString::fromUtf8(field.caption), inspectionFieldText(record, key),
                    brandCatalog(references.referenceValues(key)), options.helpIcon,
                    [&record, key, changed = options.changed](std::string code) {
                        record.fields[key] = std::move(code);
                        if (changed) changed();
                    },
                    options.brandHelp, field.codes);
    }

    QWidget* construction = bottomPanel(8);
    QLabel* caption = wrappedText(QStringLiteral("Construction"));
    caption->setAlignment(Qt::AlignHCenter);
    const QString selection = toQString(readConstructionSelection(record).text());
    auto* button = new WrappedButton(selection);
    button->setAccessibleName(QStringLiteral("Construction ") + selection);
    button->setMinimumWidth(0);
    setFieldButtonStyle(button);
    QObject::connect(button, &QPushButton::clicked, button, [editConstruction = options.editConstruction] {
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
    list->setStyleSheet(QStringLiteral("QComboBox { padding: 5px 20px 5px %1px; }").arg(leftPadding));
    return list;
}

void sizeRow(QWidget* panel, Inspection& record, Database& database, const PoleFormOptions& options,
             const MeasurementHost& host) {
    const ReferenceStore references(database);
    QWidget* row = stackPanel();
    for (const auto& [caption, key] : {std::pair{"Class", "class"}, std::pair{"Height", "height"}}) {
        const std::string field = key;
        codeList(row, QString::fromUtf8(caption), inspectionFieldText(record, field), references.referenceCodes(field),
                 [&record, field, changed = options.changed](std::string text) {
                     record.fields[field] = std::move(text);
                     if (changed) changed();
                 },
                 true, 8);
    }
    measurementCell(row, host, "original", QStringLiteral("Circumference"));
    appendColumns(panel, row, {1, 1, 1}, weightedRowSpacing);
}

void treatmentRow(QWidget* panel, Inspection& record, const PoleFormOptions& options) {
    QWidget* row = stackPanel();
    QWidget* prior = bottomPanel(0);
    QLineEdit* priorBox = textBox(prior, QStringLiteral("Prior Insp"), inspectionFieldText(record, "previous_treatment"),
                                  priorInspectionMaximumLength, [&record, changed = options.changed](std::string text) {
                                      record.fields["previous_treatment"] = std::move(text);
                                      if (changed) changed();
                                  });
    priorBox->setMinimumWidth(0);
    append(row, prior);

    QWidget* internal = bottomPanel(0);
    flagBox(internal, QStringLiteral("IT"), record, "internal_treat", options.changed)->setMinimumWidth(0);
    append(row, internal);

    for (const auto& [caption, countKey, flagKey] :
         {std::tuple{"Boron Rods", "boron_count", "boron"}, std::tuple{"Tamblex\u2122", "tamblex_count", "tamblex"}}) {
        const TreatmentSelection selection = treatmentSelection(record, countKey, flagKey);
        QWidget* cell = bottomPanel(0);
        const std::string key = countKey;
        QComboBox* list = codeList(cell, QString::fromUtf8(caption), selection.selected, treatmentCountItems(),
                                   [&record, key, changed = options.changed](std::string count) {
                                       setTreatmentCount(record, key, count);
                                       if (changed) changed();
                                   },
                                   false, 6);
        if (selection.legacyApplied) {
            list->setPlaceholderText(QString::fromUtf8(legacyAppliedPlaceholder));
            list->setToolTip(QString::fromUtf8(legacyAppliedTip));
            QObject::connect(list, &QComboBox::currentIndexChanged, list, [list] { list->setToolTip(QString()); },
                             Qt::SingleShotConnection);
        }
        append(row, cell);
    }
    appendColumns(panel, row, {1.2, 0.6, 1.0, 1.2}, weightedRowSpacing);
}

}  // namespace

void poleForm(QWidget* panel, Inspection& record, Database& database, PoleFormOptions options) {
    const MeasurementHost host{&record,
                               options.changed,
                               options.editField,
                               options.helpIcon,
                               options.calculatorEnabled,
                               options.calculator,
                               options.multipleMethods};
    locationRow(panel, record, database, options);
    identificationRow(panel, record, options);
    catalogRow(panel, record, database, options);
    sizeRow(panel, record, database, options, host);

    QWidget* circumference = stackPanel();
    measurementCell(circumference, host, "effective", QStringLiteral("Eff Circ"));
    measurementCell(circumference, host, "decay_this", QStringLiteral("Decay This Cycle"));
    measurementCell(circumference, host, "decay_last", QStringLiteral("Decay Last Cycle"));
    appendColumns(panel, circumference, {1, 1, 1}, weightedRowSpacing);

    treatmentRow(panel, record, options);
    inspectionMethodRow(panel, host);
}

}  // namespace pole::ui
