#pragma once

#include "Records/Inspection.h"
#include "Reports/ReportRow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pole {

// A cell's automation name: key, text and the record it belongs to.
std::string cellAutomationName(const std::string& key, const std::string& text, std::int64_t recordId);
// "key : text", or the key alone for an empty cell.
std::string cellToolTip(const std::string& key, const std::string& text);
// The delete entry of a completed record's pole cell.
std::string deleteItemText(const std::string& poleNumber);

// Whether the circumference cell ("original" or "effective") shows its
// value as acceptable.
bool circumferenceAcceptable(const Inspection& record, const std::string& key);

// One method or disposition cell of a row: its key and the mark it shows.
struct MethodEntry {
    std::string key;
    std::string mark;
};
// The method cells of a row in the layout's column order; the legacy form
// shows F (excavated) or P (partial) in its "ExcavateNo" column.
std::vector<MethodEntry> methodEntries(const reports::Row& row, bool wrznLayout);

// Stores the six marks in "tablet_method_marks" with the record's current
// measurement stamp: they hold while the measurements stay as they are.
void storeMethodMarks(Inspection& record, const reports::MethodMarks& marks);

// A tap on a method cell: changes the record's methods and stored marks.
// Without `acceptMultipleMethods`, turning one on clears all others.
void toggleMethod(Inspection& record, const std::string& key, bool wrznLayout, bool acceptMultipleMethods);

}  // namespace pole
