/*
 * Builds the controls for a private working copy of a record and turns what they show back into a
 * record. The constructor lays out the measurement boxes and then the grid, where cell() picks a
 * control by the field's type and files a reader function under the field's position. collect()
 * copies the working record, applies the measurement texts and then calls the readers in layout
 * order. Most readers hold plain pointers to their controls, so collect() must run while those
 * widgets still exist.
 */
#include "Entry/ui/ExtensionFieldsForm.h"

#include "Entry/ExtensionFields.h"
#include "Records/FieldRules.h"
#include "UI/ui/Widgets.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace pole::ui {
namespace {

using config::CustomControl;
using config::CustomField;
using Reader = std::function<std::string()>;

constexpr int touchHeight = 48;

// The value is kept in a string shared by the click handler and the reader, because the button's
// text is a caption made from the value and need not equal it.
Reader cycleButton(QWidget* cell, const CustomField& field, const std::string& value) {
    auto current = std::make_shared<std::string>(value);
    auto* button = new QPushButton(toQString(buttonCaption(value)));
    button->setMinimumHeight(touchHeight);
    button->setAccessibleName(toQString(field.label));
    button->setAccessibleDescription(button->text());
    QObject::connect(button, &QPushButton::clicked, button, [button, current] {
        *current = nextButtonValue(*current);
        button->setText(toQString(buttonCaption(*current)));
        button->setAccessibleDescription(button->text());
    });
    append(cell, button);
    return [current] { return *current; };
}

Reader radios(QWidget* cell, const CustomField& field, const std::string& value) {
    auto* group = new QButtonGroup(cell);
    group->setObjectName(QStringLiteral("extension-%1").arg(field.position));
    for (const std::string& option : field.options) {
        auto* radio = new RowRadioButton(literalText(toQString(option)));
        radio->setAccessibleName(toQString(option));
        radio->setMinimumHeight(touchHeight);
        radio->setChecked(option == value);
        group->addButton(radio);
        append(cell, radio);
    }
    auto* clear = new QPushButton(QStringLiteral("Clear"));
    clear->setMinimumHeight(touchHeight);
    clear->setAccessibleName(QStringLiteral("Clear ") + toQString(field.label));
    QObject::connect(clear, &QPushButton::clicked, group, [group] {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // the loop. It must be restored afterwards, or two options could be checked together.
        group->setExclusive(false);
        for (QAbstractButton* radio : group->buttons()) radio->setChecked(false);
        group->setExclusive(true);
    });
    append(cell, clear);
    return [group] {
        // No button is checked after Clear or when the stored value matched no option; both read
        // as an empty string.
        QAbstractButton* checked = group->checkedButton();
        return checked ? toUtf8(checked->text()) : std::string();
    };
}

// Item 0 stands for no value, so option i sits at index i + 1. With options A, B, C and the value
// B, the match at i = 1 selects index 2. A value found in no option stays at index 0 and reads
// back as empty.
Reader dropdown(QWidget* cell, QLabel* caption, const CustomField& field, const std::string& value) {
    auto* list = new QComboBox;
    list->setMinimumHeight(touchHeight);
    list->setAccessibleName(toQString(field.label));
    list->setAccessibleDescription(toQString(field.label));
    caption->setBuddy(list);
    list->addItem(QStringLiteral("Not set"));
    int selected = 0;
    for (std::size_t i = 0; i < field.options.size(); ++i) {
        list->addItem(toQString(field.options[i]));
        if (field.options[i] == value) selected = static_cast<int>(i) + 1;
    }
    list->setCurrentIndex(selected);
    append(cell, list);
    return [list] { return list->currentIndex() > 0 ? toUtf8(list->currentText()) : std::string(); };
}

Reader customTextBox(QWidget* cell, QLabel* caption, const CustomField& field, const std::string& value, bool numeric) {
    auto* box = new QLineEdit(toQString(value));
    box->setMinimumHeight(touchHeight);
    box->setAccessibleName(toQString(field.label));
    box->setAccessibleDescription(toQString(field.label));
    caption->setBuddy(box);
    // A hint to the on-screen keyboard, not a filter: the box still accepts other characters, and
    // the text goes to collect() as typed.
    if (numeric) box->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    append(cell, box);
    return [box] { return toUtf8(box->text()); };
}

// A three-state box whose clicks go unchecked, checked, not set, as the
// layout designer shows them; like the radio buttons it takes a tap
// anywhere on its row.
class ThreeStateBox : public RowCheckBox {
protected:
    // Replaces Qt's own tristate order, which passes from unchecked through the partial state to
    // checked.
    void nextCheckState() override {
        switch (checkState()) {
            case Qt::Unchecked: setCheckState(Qt::Checked); break;
            case Qt::Checked: setCheckState(Qt::PartiallyChecked); break;
            default: setCheckState(Qt::Unchecked); break;
        }
    }
};

// The partial state stands for an empty value in both directions, "1" is checked, and other text
// shows as unchecked and reads back as "0".
Reader threeState(QWidget* cell, const CustomField& field, const std::string& value) {
    auto* box = new ThreeStateBox;
    box->setMinimumHeight(touchHeight);
    box->setTristate(true);
    box->setAccessibleName(toQString(field.label));
    box->setCheckState(value.empty() ? Qt::PartiallyChecked : value == "1" ? Qt::Checked : Qt::Unchecked);
    append(cell, box);
    return [box] {
        switch (box->checkState()) {
            case Qt::Checked: return std::string("1");
            case Qt::Unchecked: return std::string("0");
            default: return std::string();
        }
    };
}

// Moves the panel's children into one row of weighted columns.
QWidget* row(QWidget* panel, std::initializer_list<double> weights, int spacing) {
    // The children must be in the new row before the panel is deleted, as a widget deletes the
    // children it still has.
    QWidget* columns = ui::columns(panel, weights, spacing);
    delete panel;
    return columns;
}

}  // namespace

// Handlers capture the shared pointer to the working copy rather than this, so they do not depend
// on the form object's lifetime.
ExtensionFieldsForm::ExtensionFieldsForm(QWidget* content, Measurements shown, std::vector<CustomField> layout,
                                         const Inspection& record)
    : working_(std::make_shared<Inspection>(record)), layout_(std::move(layout)) {
    auto* panel = stackPanel(8);
    if (shown.grounding) {
        addMeasurement(panel, "reading1", QStringLiteral("Resistance (ohms)"));
        check(panel, QStringLiteral("Ground wire repair"), inspectionFieldText(record, "ground_wire") == "1",
              [working = working_](bool on) {
                  working->fields.insert_or_assign("ground_wire", std::string(on ? "1" : "0"));
              });
        const std::vector<std::string> counts{"", "0", "1", "2", "3", "4", "5"};
        for (const auto& [key, caption] : {std::pair{"ground_rods", "Ground rods installed"},
                                           std::pair{"guy_markers", "Guy markers installed"}}) {
            choice(panel, QString::fromUtf8(caption), inspectionFieldText(record, key), counts,
                   [working = working_, key = std::string(key)](std::string value) {
                       working->fields.insert_or_assign(key, std::move(value));
                   },
                   false);
        }
    }
    if (shown.clearances) addMeasurement(panel, "clearance", QStringLiteral("Clearance"));
    if (shown.edm) addMeasurement(panel, "EDM", QStringLiteral("EDM (0\u201320000)"));
    if (shown.grounding || shown.clearances || shown.edm) append(content, panel);
    else delete panel;

    // Positions run left to right, then down: gridRow 2 holds positions 4 and 5, and the last row
    // holds 8 and 9, which matches the ten entries of readers_.
    for (std::uint64_t gridRow = 0; gridRow < 5; ++gridRow) {
        auto* pair = stackPanel(0);
        append(pair, cell(gridRow * 2));
        append(pair, cell(gridRow * 2 + 1));
        append(content, row(pair, {1, 1}, 8));
    }
}

void ExtensionFieldsForm::addMeasurement(QWidget* panel, const std::string& key, const QString& caption) {
    // The change handler is left empty, so typing does not touch the working copy; the box is
    // filed by key for collect() to read.
    measurements_[key] = text(panel, caption, inspectionFieldText(*working_, key), 20, {}, true, {});
}

QWidget* ExtensionFieldsForm::cell(std::uint64_t position) {
    auto* panel = stackPanel(4);
    panel->setMinimumHeight(50);
    const auto field = std::find_if(layout_.begin(), layout_.end(),
                                    [position](const CustomField& f) { return f.position == position; });
    // An empty cell still takes its half of the row, so its neighbour keeps its column.
    if (field == layout_.end()) return panel;
    QLabel* caption = wrappedText(toQString(field->label + (field->required ? " (required)" : "")));
    append(panel, caption);
    const std::string value = fieldValueText(field->controlType, field->slot, *working_);
    Reader reader;
    switch (field->controlType) {
        case CustomControl::Button: reader = cycleButton(panel, *field, value); break;
        case CustomControl::Radio: reader = radios(panel, *field, value); break;
        case CustomControl::Dropdown: reader = dropdown(panel, caption, *field, value); break;
        case CustomControl::Text: reader = customTextBox(panel, caption, *field, value, false); break;
        case CustomControl::Integer:
        case CustomControl::Decimal: reader = customTextBox(panel, caption, *field, value, true); break;
        case CustomControl::Checkbox: reader = threeState(panel, *field, value); break;
        default: break;
    }
    if (position < readers_.size()) readers_[position] = std::move(reader);
    // A field stands at the top of its cell when the other cell of the row is taller.
    static_cast<QBoxLayout*>(panel->layout())->addStretch(1);
    return panel;
}

Inspection ExtensionFieldsForm::collect() const {
    Inspection copy = *working_;
    // The map sorts by byte value, and capitals come before small letters, which gives the order
    // EDM, clearance, reading1. A refusal thrown here leaves the working copy as it was, because
    // the changes go to the local copy.
    for (const auto& [key, box] : measurements_) {
        if (box) applyMeasurement(copy, key, toUtf8(box->text()));
    }
    for (const CustomField& field : layout_) {
        // A position beyond the grid gets an empty reader, as does a control type that cell() does
        // not know; both are applied as an empty value.
        const auto& reader = field.position < readers_.size() ? readers_[field.position] : Reader();
        applyCustomValue(copy, field, reader ? reader() : std::string());
    }
    return copy;
}

}  // namespace pole::ui
