/*
 * Judges the circumference caption, edits the set of inspection methods and toggles the
 * disposition word, with all state kept in the record passed in. A press of a disposition toggle
 * decides through the same exact comparison that shows it as active, so display and press cannot
 * disagree.
 */
#include "Entry/MeasurementCell.h"

#include "Records/NumericEntry.h"

namespace pole {

bool measurementCaptionValid(const Inspection& record, const std::string& key) {
    return key != "original" || NumericEntry(record, key).valid();
}

const std::vector<std::string>& inspectionMethodNames() {
    static const std::vector<std::string> names{"Visual", "Sound & Bore", "Partial Excavate", "Excavate"};
    return names;
}

void chooseInspectionMethod(Inspection& record, const std::string& method, bool multiple, bool checked) {
    // With one method allowed `checked` is not looked at, so a click on the method already chosen
    // leaves it chosen.
    if (!multiple) {
        record.inspection_methods = {method};
    } else if (checked) {
        record.inspection_methods.insert(method);
    } else {
        record.inspection_methods.erase(method);
    }
}

std::string inspectionMethodText(const Inspection& record) {
    if (record.inspection_methods.empty()) return "Select inspection methods";
    std::string text;
    for (const auto& method : record.inspection_methods) {
        if (!text.empty()) text += ", ";
        text += method;
    }
    return text;
}

void pressDisposition(Inspection& record, std::string_view word) {
    record.fields["disposition"] = dispositionActive(record, word) ? std::string() : std::string(word);
}

bool dispositionActive(const Inspection& record, std::string_view word) {
    return inspectionFieldText(record, "disposition") == word;
}

}  // namespace pole
