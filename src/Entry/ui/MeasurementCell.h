#pragma once

#include "Records/Inspection.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QWidget;

namespace pole::ui {

// Edits one field of the record: key, caption, the value button and the
// caption block; the callee updates both after a saved edit.
using FieldEditCallback =
    std::function<void(const std::string& key, const QString& caption, QPushButton* button, QLabel* captionBlock)>;

// What the measurement cells and the method row use of the pole form.
struct MeasurementHost {
    Inspection* record = nullptr;
    std::function<void()> changed;  // after every write into the record
    FieldEditCallback editField;
    std::filesystem::path helpIcon;
    bool calculatorEnabled = false;
    std::function<void()> calculator;
    bool multipleMethods = false;
};

// Appends a measurement cell for `key` to `row`: the caption (with the
// calculator's help button for "effective" when enabled) above a button
// showing the value, named "<caption> <value>". Returns the value button.
QPushButton* measurementCell(QWidget* row, const MeasurementHost& host, const std::string& key,
                             const QString& caption);

// Appends the inspection-method row to `panel`: the "Inspection method"
// drop-down and the REJECT and DANGER toggles, shown once a method is set.
void inspectionMethodRow(QWidget* panel, const MeasurementHost& host);

}  // namespace pole::ui
