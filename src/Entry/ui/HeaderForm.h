#pragma once

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QWidget;

namespace pole {
class FieldViews;
class RecordEditor;
}  // namespace pole

namespace pole::ui {

// Appends the header fields of the editor's record to `panel`: Job Number,
// Customer, Weather (or `weatherLine` in its place), Map number; Township
// and Range; Section and Side. Every edit is sent to the editor; `report`
// receives the sentence for an entry that cannot be used. Each control is
// entered in `views` under the key of its changes. The editor must outlive
// the widgets.
void headerForm(QWidget* panel, RecordEditor& editor, FieldViews& views, std::function<void(std::string)> report,
                const std::vector<std::string>& customers, QLabel* weatherLine);

}  // namespace pole::ui
