/*
 * Checks the logic behind the form's cells without opening a window: their names and tips,
 * acceptable circumferences, the snapshot that shows whether a record changed, the warning on an
 * inspection, and the method marks. The method tests hang together: toggleMethod changes the
 * record's set of methods and leaves six marks stored, stamped with the measurements, and
 * methodFlags gives them back while those measurements stay the same.
 */
#include "Tablet/FormCells.h"
#include "Tablet/RecordSnapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace pole;

// The record's id is part of the name, so two rows with the same pole number still have different
// names.
TEST(FormCellsTest, CellNamesCarryKeyTextAndRecord) {
    EXPECT_EQ(cellAutomationName("pole", "P-7", 12), "pole P-7 record 12");
    EXPECT_EQ(cellAutomationName("pole", "", 12), "pole  record 12") << "two spaces for an empty cell";
    EXPECT_EQ(cellToolTip("notes", "Cracked"), "notes : Cracked");
    EXPECT_EQ(cellToolTip("notes", ""), "notes");
    EXPECT_EQ(deleteItemText("P-7"), "DELETE \"P-7\"?");
}

TEST(FormCellsTest, CircumferenceCellsJudgeTheirText) {
    struct Case {
        std::string original, effective, key;
        bool acceptable;
    };
    // An original must be a whole number in range: 14 passes, while 13, 130, 4a and an empty text
    // do not. An effective may be missing but may not exceed the original, so 40 passes against
    // 40. When the original is missing or not a number there is nothing to compare with, and 50
    // passes.
    const std::vector<Case> cases{
        {"13", "", "original", false}, {"14", "", "original", true},   {"130", "", "original", false},
        {"", "", "original", false},   {"4a", "", "original", false},  {"38", "40", "effective", false},
        {"40", "40", "effective", true}, {"40", "", "effective", true}, {"", "50", "effective", true},
        {"x", "50", "effective", true}, {"40", "121", "effective", false},
    };
    for (const Case& test : cases) {
        pole::Inspection record;
        if (!test.original.empty()) record.fields["original"] = test.original;
        if (!test.effective.empty()) record.fields["effective"] = test.effective;
        EXPECT_EQ(circumferenceAcceptable(record, test.key), test.acceptable)
            << test.key << " original=" << test.original << " effective=" << test.effective;
    }
}

// Every value that another session could change moves the snapshot.
TEST(FormCellsTest, SnapshotChangesWithEveryStoredValue) {
    pole::Inspection base;
    base.id = 4;
    base.uuid = "u\"1";
    base.created_local = "2026-01-02 03:04:05";
    base.pole_number = "P\\1";
    base.fields["original"] = "40";
    base.inspection_methods = {"Visual"};
    // A change below writes through gps, so the base needs a reading to write to.
    base.gps = pole::GpsReading{};
    base.gps->latitude = 45.123456789012345;
    const std::string snapshot = recordSnapshot(base);
    EXPECT_EQ(snapshot, recordSnapshot(base));
    // Two of these are easy to lose in a text form. A field x stored empty must differ from no
    // field x at all, and a latitude moved by 1e-12 must show, which six decimals would hide.
    const std::vector<std::function<void(pole::Inspection&)>> changes{
        [](auto& r) { r.status = pole::InspectionStatus::Completed; },
        [](auto& r) { r.notes = "n"; },
        [](auto& r) { r.header.weather = "Rain"; },
        [](auto& r) { r.header.section = 3; },
        [](auto& r) { r.fields["original"] = "41"; },
        [](auto& r) { r.fields["x"] = ""; },
        [](auto& r) { r.inspection_methods.insert("Sound & Bore"); },
        [](auto& r) { r.construction_codes.insert("A"); },
        [](auto& r) { r.gps->latitude += 1e-12; },
        [](auto& r) { r.gps.reset(); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // A new copy for each change, so that one cannot hide behind an earlier one.
        pole::Inspection changed = base;
        changes[i](changed);
        EXPECT_NE(recordSnapshot(changed), snapshot) << "change " << i;
    }
    pole::Inspection photoOnly = base;
    photoOnly.ext_int[0] = 3;
    EXPECT_EQ(recordSnapshot(photoOnly), snapshot) << "extension values are not part of it";
}

TEST(FormCellsTest, InspectionWarningKeyFollowsTheTenFields) {
    pole::Inspection record;
    // An effective of 10 against an original of 40 is enough for a warning by itself, so the text
    // is not empty although the reference check is in range.
    record.fields = {{"original", "40"}, {"effective", "10"}};
    const pole::ReferenceCheck inRange{1, "fine"};
    const InspectionWarning first = inspectionWarning(record, 50, inRange);
    ASSERT_NE(first.text, "");
    EXPECT_EQ(first.text.find("fine"), std::string::npos) << "an in-range check adds nothing";
    for (const char* key : {"original", "effective", "decay_this", "decay_last", "disposition", "effective_basis",
                            "calculator_input", "species", "class", "height"}) {
        pole::Inspection changed = record;
        // Appending 9 changes the field whether or not it is set: original goes from 40 to 409,
        // and a missing species becomes 9.
        changed.fields[key] = changed.fields[key] + "9";
        EXPECT_NE(inspectionWarning(changed, 50, inRange).key, first.key) << key;
    }
    pole::Inspection other = record;
    other.fields["vintage"] = "1990";
    EXPECT_EQ(inspectionWarning(other, 50, inRange).key, first.key) << "other fields do not matter";
    // The record is the same as for first, so the new key comes from the reference check, whose 0
    // in place of 1 also brings its sentence into the text.
    const InspectionWarning unavailable = inspectionWarning(record, 50, {0, "No reference."});
    EXPECT_NE(unavailable.text.find("No reference."), std::string::npos);
    EXPECT_NE(unavailable.key, first.key);
}

}  // namespace

namespace {

using Methods = std::set<std::string>;

// The six stored marks of a record, "" when none are stored for its values.
std::string storedMarks(const pole::Inspection& record) {
    const auto marks = pole::reports::methodFlags(record);
    if (!marks) return "";
    // The cases below write their marks in this order of digits: 100101 is visual, partial with
    // decay and excavation with decay.
    std::string text;
    for (bool mark : {marks->visual, marks->soundAndBore, marks->partialNo, marks->partialDecay, marks->excavateNo,
                      marks->excavateDecay})
        text += mark ? '1' : '0';
    return text;
}

TEST(MethodCellsTest, StoreMethodMarksStampsTheMeasurements) {
    pole::Inspection record;
    record.fields["original"] = "40";
    storeMethodMarks(record, {true, false, false, true, false, true});
    EXPECT_EQ(pole::inspectionFieldText(record, "tablet_method_marks"),
              "100101:" + pole::reports::measurementText(record));
    EXPECT_EQ(storedMarks(record), "100101");
    // Nothing clears the marks here. Their stamp still holds the measurement text for 40, which no
    // longer matches the record's, so methodFlags returns nothing.
    record.fields["original"] = "41";
    EXPECT_EQ(storedMarks(record), "") << "a changed measurement drops the stored marks";
}

struct ToggleCase {
    const char* name;
    Methods before;
    std::string decayThis;  // a value marks decay in the legacy layout
    std::string key;
    bool wrzn;
    bool multiple;
    Methods after;
    std::string marks;
};

TEST(MethodCellsTest, ToggleMethodFollowsTheCellRules) {
    // In the legacy layout the ExcavateNo cell goes from blank to F to P and back, so the marks
    // move from 000010 to 001000 to 000000. With multiple false, turning a method on drops the
    // others, but turning one off keeps them. Spellings vary: Full Excavate is read as F, and
    // tapping Sound & Bore turns off Sound and Bore. The set has no word for decay: PartialDecay
    // stores Partial Excavate, and the mark 000100 tells it from 001000.
    const std::vector<ToggleCase> cases{
        {"legacy F/P: blank becomes F", {}, "", "ExcavateNo", false, true, {"Excavate"}, "000010"},
        {"legacy F/P: F becomes P", {"Excavate"}, "", "ExcavateNo", false, true, {"Partial Excavate"}, "001000"},
        {"legacy F/P: P becomes blank", {"Partial Excavate"}, "", "ExcavateNo", false, true, {}, "000000"},
        {"legacy F/P keeps other methods", {"Visual", "Full Excavate"}, "", "ExcavateNo", false, true,
         {"Visual", "Partial Excavate"}, "101000"},
        {"legacy F alone drops the other methods", {"Visual", "Sound & Bore"}, "", "ExcavateNo", false, false,
         {"Excavate"}, "000010"},
        {"legacy P to blank keeps the others", {"Visual", "Partial Excavate"}, "", "ExcavateNo", false, false,
         {"Visual"}, "100000"},
        {"legacy decay cell clears partial decay", {"Partial Excavate", "Visual"}, "3", "ExcavateDecay", false, true,
         {"Visual"}, "100000"},
        {"legacy decay cell clears both kinds", {"Partial", "Excavated"}, "3", "ExcavateDecay", false, true, {},
         "000000"},
        {"legacy decay cell turns excavation with decay on", {}, "", "ExcavateDecay", false, true, {"Excavate"},
         "000001"},
        {"one method at a time", {"Sound & Bore", "Excavate"}, "", "Visual", false, false, {"Visual"}, "100000"},
        {"several methods allowed", {"Sound & Bore", "Excavate"}, "", "Visual", false, true,
         {"Sound & Bore", "Excavate", "Visual"}, "110010"},
        {"turning off keeps the others", {"Visual", "Sound and Bore"}, "", "Sound & Bore", false, false, {"Visual"},
         "100000"},
        {"wrzn partial with decay", {}, "", "PartialDecay", true, false, {"Partial Excavate"}, "000100"},
        {"wrzn partial without decay off", {"Partial"}, "", "PartialNo", true, false, {}, "000000"},
        {"wrzn excavate replaces partial", {"Partial Excavate"}, "", "ExcavateNo", true, false, {"Excavate"},
         "000010"},
    };
    for (const ToggleCase& test : cases) {
        SCOPED_TRACE(test.name);
        pole::Inspection record;
        record.inspection_methods = test.before;
        // Measurements go in before the tap because the stored marks are stamped with them;
        // changed afterwards, they would make storedMarks return an empty text.
        record.fields["original"] = "40";
        if (!test.decayThis.empty()) record.fields["decay_this"] = test.decayThis;
        toggleMethod(record, test.key, test.wrzn, test.multiple);
        EXPECT_EQ(record.inspection_methods, test.after);
        EXPECT_EQ(storedMarks(record), test.marks);
    }
}

// The legacy cell cycle as the form shows it.
TEST(MethodCellsTest, LegacyExcavationCellShowsFThenPThenBlank) {
    pole::Inspection record;
    std::vector<std::string> shown;
    for (int tap = 0; tap < 4; ++tap) {
        // The cell is read before the tap, so the first mark shown is the untouched blank and the
        // result of the fourth tap is not looked at.
        const auto entries = methodEntries(pole::reports::buildReportRow(record, pole::reports::Layout::Legacy), false);
        ASSERT_EQ(entries.size(), 6u);
        EXPECT_EQ(entries[2].key, "ExcavateNo");
        shown.push_back(entries[2].mark);
        toggleMethod(record, "ExcavateNo", false, false);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"", "F", "P", ""}));
    EXPECT_EQ(methodEntries(pole::reports::buildReportRow(record, pole::reports::Layout::Wrzn), true).size(), 8u);
}

}  // namespace
