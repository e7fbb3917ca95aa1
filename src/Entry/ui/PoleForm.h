#pragma once

#include "Entry/ui/BrandChoice.h"
#include "Entry/ui/MeasurementCell.h"

#include <filesystem>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace pole {
class Database;
class FieldViews;
class RecordEditor;
}  // namespace pole

namespace pole::ui {

// What the pole form is handed besides its panel, editor, views and database.
struct PoleFormOptions {
    // The picture of the brand and calculator help buttons.
    std::filesystem::path helpIcon;
    BrandHelpCallback brandHelp;
    // Its width sizes the first two columns of the identification row.
    QWidget* reference = nullptr;
    // The Set Date button.
    std::function<void()> editDate;
    std::function<void()> editConstruction;
    FieldEditCallback editField;
    bool multipleMethods = false;
    bool calculatorEnabled = false;
    std::function<void()> calculator;
};

// Appends the seven rows of the pole data of the editor's record to
// `panel`: location, identification, species/treatment/construction,
// class/height/circumference, the other circumference values, treatments,
// and the inspection method with REJECT/DANGER. Every control sends its
// change to the editor and is entered in `views` under the change's key;
// numeric values, the date and the construction codes are handed to the
// callbacks. Building writes nothing. Database failures propagate, leaving
// the rows appended so far. The editor must outlive the widgets.
void poleForm(QWidget* panel, RecordEditor& editor, FieldViews& views, Database& database, PoleFormOptions options);

}  // namespace pole::ui
