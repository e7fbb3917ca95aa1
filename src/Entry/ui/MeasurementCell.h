#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QWidget;

namespace pole {
class FieldViews;
class RecordEditor;
}  // namespace pole

namespace pole::ui {

// Edits one field of the record by key and caption; the field's views show
// the change.
using FieldEditCallback = std::function<void(const std::string& key, const QString& caption)>;

// What the measurement cells and the method row use of the pole form: the
// record's editor, to which every change goes, and the views in which the
// controls are entered under the key of their changes.
struct MeasurementHost {
    RecordEditor* editor = nullptr;
    FieldViews* views = nullptr;
    FieldEditCallback editField;
    std::filesystem::path helpIcon;
    bool calculatorEnabled = false;
    std::function<void()> calculator;
    bool multipleMethods = false;
};

// Appends a measurement cell for `key` to `row`: the caption (with the
// calculator's help button for "effective" when enabled) above a button
// showing the value, named "<caption> <value>", shown again after a change
// of `key`. Returns the value button.
QPushButton* measurementCell(QWidget* row, const MeasurementHost& host, const std::string& key,
                             const QString& caption);

// Appends the inspection-method row to `panel`: the "Inspection method"
// drop-down and the REJECT and DANGER toggles, shown once a method is set.
void inspectionMethodRow(QWidget* panel, const MeasurementHost& host);

}  // namespace pole::ui
