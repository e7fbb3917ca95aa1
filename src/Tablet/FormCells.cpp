/*
 * Prepares the texts the form's cells show and applies taps on the inspection method cells.
 * methodEntries turns a row's marks into cell texts for one of two layouts, and toggleMethod takes
 * a cell key back to change the record. A method is kept twice, as a name in inspection_methods
 * and as a mark written by storeMethodMarks, and toggleMethod updates both together. The layout
 * flag has to be the same for display and tap, because the same key can behave differently in
 * each.
 */
#include "Tablet/FormCells.h"

#include "Tablet/FieldKeys.h"

#include <algorithm>
#include <array>
#include <set>

namespace pole {

std::string cellAutomationName(const std::string& key, const std::string& text, std::int64_t recordId) {
    // Key "pole" with text "12" in record 5 gives "pole 12 record 5"; an empty text leaves two
    // spaces in a row.
    return key + " " + text + " record " + std::to_string(recordId);
}

std::string cellToolTip(const std::string& key, const std::string& text) {
    return text.empty() ? key : key + " : " + text;
}

std::string deleteItemText(const std::string& poleNumber) {
    return "DELETE \"" + poleNumber + "\"?";
}

bool circumferenceAcceptable(const Inspection& record, const std::string& key) {
    const std::string text = inspectionFieldText(record, key);
    // Only the original circumference is required; the others may stay blank.
    if (text.empty()) return key != "original";
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    // A digit string too large for an int gives none and is refused like a value above 120.
    const std::optional<int> value = parseInteger(text);
    if (!value || *value > 120) return false;
    if (key == "original") return *value >= 14;
    const std::optional<int> original = parseInteger(inspectionFieldText(record, "original"));
    // With an original of 38, a value of 38 passes and 39 does not. An original that is blank or
    // no integer sets no limit.
    return !original || *original >= *value;
}

std::vector<MethodEntry> methodEntries(const reports::Row& row, bool wrznLayout) {
    const reports::MethodMarks marks = reports::methodMarks(row.record, wrznLayout);
    const auto x = [](bool set) { return std::string(set ? "X" : ""); };
    if (wrznLayout) {
        return {{"Visual", x(marks.visual)},
                {"Sound & Bore", x(marks.soundAndBore)},
                {"PartialNo", x(marks.partialNo)},
                {"PartialDecay", x(marks.partialDecay)},
                {"ExcavateNo", x(marks.excavateNo)},
                {"ExcavateDecay", x(marks.excavateDecay)},
                {"disposition", x(row.rejectOrDanger)},
                {"internal_treat", x(row.internalTreat)}};
    }
    // Six cells stand for the eight here: "ExcavateNo" shows F or P, with F winning when both
    // marks are set, and "ExcavateDecay" combines the decay marks of both kinds.
    return {{"Visual", x(marks.visual)},
            {"Sound & Bore", x(marks.soundAndBore)},
            {"ExcavateNo", marks.excavateNo ? "F" : marks.partialNo ? "P" : ""},
            {"ExcavateDecay", x(marks.excavateDecay || marks.partialDecay)},
            {"disposition", x(row.rejectOrDanger)},
            {"internal_treat", x(row.internalTreat)}};
}

void storeMethodMarks(Inspection& record, const reports::MethodMarks& marks) {
    // One digit per mark in the fixed order of the list below: visual and partialNo alone give
    // "101000", followed by a colon and the measurement text.
    std::string text;
    for (bool mark : {marks.visual, marks.soundAndBore, marks.partialNo, marks.partialDecay, marks.excavateNo,
                      marks.excavateDecay})
        text += mark ? '1' : '0';
    record.fields["tablet_method_marks"] = text + ":" + reports::measurementText(record);
}

namespace {

// Erasing a name that is not in the set does nothing, so callers need not check first.
template <std::size_t N>
void removeMethods(std::set<std::string>& methods, const std::array<const char*, N>& names) {
    for (const char* name : names) methods.erase(name);
}

// The first name in each list is the one toggleMethod inserts. The other spellings are listed so
// that turning a method off leaves none of them in the set.
constexpr std::array<const char*, 2> partialNames{"Partial Excavate", "Partial"};
constexpr std::array<const char*, 3> excavateNames{"Excavate", "Full Excavate", "Excavated"};
constexpr std::array<const char*, 2> soundNames{"Sound & Bore", "Sound and Bore"};

}  // namespace

// Works in three steps: find the method name and whether the tap turns it on, clear the others if
// only one is allowed, then rewrite the name and marks. The marks are needed because a name such
// as "Excavate" does not tell decay from no decay.
void toggleMethod(Inspection& record, const std::string& key, bool wrznLayout, bool acceptMultipleMethods) {
    reports::MethodMarks marks = reports::methodMarks(record, wrznLayout);
    std::set<std::string>& methods = record.inspection_methods;
    if (!wrznLayout && key == "ExcavateDecay" && (marks.partialDecay || marks.excavateDecay)) {
        // The legacy decay cell shows both kinds of excavation: a tap clears them.
        if (marks.partialDecay) {
            removeMethods(methods, partialNames);
            marks.partialDecay = false;
        }
        if (marks.excavateDecay) {
            removeMethods(methods, excavateNames);
            marks.excavateDecay = false;
        }
        storeMethodMarks(record, marks);
        return;
    }
    std::string name;
    bool decay = false;
    bool turningOn = false;
    if (key == "Visual") {
        name = "Visual";
        turningOn = !marks.visual;
    } else if (key == "Sound & Bore") {
        name = "Sound & Bore";
        turningOn = !marks.soundAndBore;
    } else if (!wrznLayout && key == "ExcavateNo") {
        // The legacy F/P cell cycles blank -> F -> P -> blank.
        const bool wasExcavated = marks.excavateNo;
        // Both old states are saved first, since the marks are reset before the next state is
        // chosen.
        const bool wasPartial = marks.partialNo;
        removeMethods(methods, excavateNames);
        removeMethods(methods, partialNames);
        marks.partialNo = marks.partialDecay = marks.excavateNo = marks.excavateDecay = false;
        if (wasExcavated) {
            name = "Partial Excavate";
            turningOn = true;
        } else if (wasPartial) {
            name = "Partial Excavate";
            // With `turningOn` false the code below only removes, which completes the cycle to
            // blank.
            turningOn = false;
        } else {
            name = "Excavate";
            turningOn = true;
        }
    } else {
        // Also reached by the legacy "ExcavateDecay" cell when no decay mark is set; it then turns
        // on excavation with decay.
        const bool partial = key.starts_with("Partial");
        name = partial ? "Partial Excavate" : "Excavate";
        decay = key.ends_with("Decay");
        const bool current = partial ? (decay ? marks.partialDecay : marks.partialNo)
                                     : (decay ? marks.excavateDecay : marks.excavateNo);
        turningOn = !current;
    }
    // Applies only when turning on, so a tap that turns a method off leaves the other methods
    // alone.
    if (turningOn && !acceptMultipleMethods) {
        methods.clear();
        marks = {};
    }
    if (name == "Visual") {
        marks.visual = turningOn;
        methods.erase("Visual");
    } else if (name == "Sound & Bore") {
        marks.soundAndBore = turningOn;
        removeMethods(methods, soundNames);
    } else if (name == "Partial Excavate") {
        removeMethods(methods, partialNames);
        // At most one of the two marks survives: tapping "PartialDecay" while partialNo is set
        // moves the mark and keeps the method.
        marks.partialNo = turningOn && !decay;
        marks.partialDecay = turningOn && decay;
    } else {
        removeMethods(methods, excavateNames);
        marks.excavateNo = turningOn && !decay;
        marks.excavateDecay = turningOn && decay;
    }
    // Inserted after the removal above, so one spelling of the method remains.
    if (turningOn) methods.insert(name);
    storeMethodMarks(record, marks);
}

}  // namespace pole
