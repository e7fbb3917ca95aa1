#pragma once

#include "Records/Inspection.h"

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QWidget;

namespace pole::ui {

// Appends the header fields of `record` to `panel` and edits the record in
// place: Job Number, Customer, Weather (or `weatherLine` in its place), Map
// number; Township and Range; Section and Side. `onChange` runs after every
// edit; `report` receives the sentence for an entry that cannot be used.
// The record must outlive the widgets.
void headerForm(QWidget* panel, Inspection& record, std::function<void()> onChange,
                std::function<void(std::string)> report, const std::vector<std::string>& customers,
                QLabel* weatherLine);

}  // namespace pole::ui
