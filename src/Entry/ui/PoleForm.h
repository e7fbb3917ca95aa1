#pragma once

#include "Entry/ui/BrandChoice.h"
#include "Entry/ui/MeasurementCell.h"
#include "Records/Inspection.h"

#include <filesystem>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace pole {
class Database;
}

namespace pole::ui {

// What the pole form is handed besides its panel, record and database.
struct PoleFormOptions {
    // After every change the form writes into the record.
    std::function<void()> changed;
    // The picture of the brand and calculator help buttons.
    std::filesystem::path helpIcon;
    BrandHelpCallback brandHelp;
    // Its width sizes the first two columns of the identification row.
    QWidget* reference = nullptr;
    // The Set Date button with the "Date" caption.
    std::function<void(QPushButton* button, QLabel* caption)> editDate;
    std::function<void()> editConstruction;
    FieldEditCallback editField;
    bool multipleMethods = false;
    bool calculatorEnabled = false;
    std::function<void()> calculator;
};

// Appends the seven rows of the pole data of `record` to `panel`: location,
// identification, species/treatment/construction, class/height/
// circumference, the other circumference values, treatments, and the
// inspection method with REJECT/DANGER. Every control writes its field into
// the record and then calls `changed`; numeric values, the date and the
// construction codes are handed to the callbacks. Building writes nothing.
// Database failures propagate, leaving the rows appended so far.
void poleForm(QWidget* panel, Inspection& record, Database& database, PoleFormOptions options);

}  // namespace pole::ui
