/*
 * Checks how an inspection becomes a report row: six method marks, the reject-or-danger flag,
 * comments and copied texts. The marks have two sources. If tablet_method_marks holds six binary
 * digits, a colon and the record's current `measurementText`, those digits count; otherwise the
 * marks are worked out from the inspection methods and one measurement, decay_this for the Legacy
 * layout and effective for Wrzn. Expected marks are written as six digits, so a failure shows the
 * whole set.
 */
#include "RecordFields.h"
#include "Reports/ReportRow.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

namespace {

using norv::test::fieldOf;
using namespace pole::reports;

// Number and notes are fixed, so a test varies just the methods and fields; the note "leaning"
// shows what was put before it.
pole::Inspection record(std::set<std::string> methods, pole::FieldMap fields) {
    pole::Inspection result;
    result.id = 7;
    result.pole_number = "P-7";
    result.notes = "leaning";
    result.inspection_methods = std::move(methods);
    result.fields = std::move(fields);
    return result;
}

// visual, soundAndBore, partialNo, partialDecay, excavateNo, excavateDecay.
std::string marksOf(const Row& row) {
    std::string text;
    const MethodMarks& m = row.marks;
    for (bool mark : {m.visual, m.soundAndBore, m.partialNo, m.partialDecay, m.excavateNo, m.excavateDecay})
        text += mark ? '1' : '0';
    return text;
}

// The stamp is that of the record as it is now; a method or measurement changed later makes the
// stored marks stale.
std::string storedMarks(const pole::Inspection& r, const std::string& marks) {
    return marks + ":" + measurementText(r);
}

TEST(ReportRow, MarksFollowTheMethodsAndTheLayout) {
    struct Case {
        const char* name;
        std::set<std::string> methods;
        pole::FieldMap fields;
        Layout layout;
        std::string marks;
        bool rejectOrDanger;
    };
    // A blank or zero measurement means no decay, and one that is not a number sets neither mark
    // of the pair. In Legacy a decay of 2 sets the last mark even without an excavation method. In
    // Wrzn, DANGER replaces Visual and Partial with sound and bore alone (010000), while a Legacy
    // REJECT keeps its marks.
    const Case cases[] = {
        {"legacy visual with decay", {"Visual"}, {{"decay_this", "2"}}, Layout::Legacy, "100001", false},
        {"legacy partial, blank decay", {"Partial Excavate"}, {{"decay_this", ""}}, Layout::Legacy, "000010", false},
        {"legacy partial, decay 0", {"Partial Excavate"}, {{"decay_this", "0"}}, Layout::Legacy, "000010", false},
        {"legacy partial, decay 0.00", {"Partial Excavate"}, {{"decay_this", "0.00"}}, Layout::Legacy, "000010", false},
        {"legacy partial, decay letters", {"Partial Excavate"}, {{"decay_this", "ab"}}, Layout::Legacy, "000000", false},
        {"legacy plain Partial is no excavation", {"Partial"}, {}, Layout::Legacy, "000000", false},
        {"legacy Excavated is not counted", {"Excavated"}, {}, Layout::Legacy, "000000", false},
        {"sound and bore spelled out", {"Sound and Bore"}, {}, Layout::Legacy, "010000", false},
        {"wrzn partial with effective", {"Partial"}, {{"effective", "31.5"}}, Layout::Wrzn, "000100", false},
        {"wrzn partial, effective blank", {"Partial"}, {{"effective", " "}}, Layout::Wrzn, "001000", false},
        {"wrzn EXCAVATED, effective 0", {"EXCAVATED"}, {{"effective", "0"}}, Layout::Wrzn, "000010", false},
        {"wrzn effective unreadable", {"Excavate"}, {{"effective", "x"}}, Layout::Wrzn, "000000", false},
        {"wrzn danger", {"Visual", "Partial"}, {{"disposition", "DANGER"}}, Layout::Wrzn, "010000", true},
        {"legacy reject keeps the marks", {"Visual"}, {{"disposition", "REJECT"}}, Layout::Legacy, "100000", true},
        {"mixed-case reject", {"Visual"}, {{"disposition", "Reject"}}, Layout::Wrzn, "100000", false},
        {"reject with a space", {"Visual"}, {{"disposition", "REJECT "}}, Layout::Wrzn, "100000", false},
    };
    for (const Case& c : cases) {
        const Row row = buildReportRow(record(c.methods, c.fields), c.layout);
        EXPECT_EQ(marksOf(row), c.marks) << c.name;
        EXPECT_EQ(row.rejectOrDanger, c.rejectOrDanger) << c.name;
        // Only a disposition that sets the flag is put before the notes, as in "DANGER leaning";
        // "Reject" leaves them alone.
        EXPECT_EQ(row.comments, c.rejectOrDanger ? fieldOf(c.fields, "disposition").value() + " leaning" : "leaning") << c.name;
    }
}

TEST(ReportRow, StoredMarksCountOnlyWhileTheirStampMatches) {
    pole::Inspection r = record({"Visual"}, {{"effective", "12"}, {"decay_this", "3"}});
    struct Case {
        const char* name;
        std::string stored;
        Layout layout;
        std::string marks;
    };
    // Visual alone derives 100000 in Wrzn, so that result means the stored text was turned down.
    // Legacy adds the excavation mark that matches a stored partial one: 001000 becomes 001010,
    // and 000100 becomes 000101.
    const Case cases[] = {
        {"current stamp", storedMarks(r, "101000"), Layout::Wrzn, "101000"},
        {"legacy folds partial into excavation", storedMarks(r, "001000"), Layout::Legacy, "001010"},
        {"legacy folds partial decay", storedMarks(r, "000100"), Layout::Legacy, "000101"},
        {"stale stamp", "101000:" + measurementText(record({"Visual"}, {{"effective", "11"}})), Layout::Wrzn, "100000"},
        {"not binary", storedMarks(r, "10200x"), Layout::Wrzn, "100000"},
        {"no colon", "1010000" + measurementText(r), Layout::Wrzn, "100000"},
        {"too short", "101000", Layout::Wrzn, "100000"},
    };
    for (const Case& c : cases) {
        pole::Inspection withMarks = r;
        withMarks.fields["tablet_method_marks"] = c.stored;
        EXPECT_EQ(marksOf(buildReportRow(withMarks, c.layout)), c.marks) << c.name;
    }

    // The disposition is set after stamping and the stamp still holds, because `measurementText`
    // does not cover it. Derived marks for DANGER would be 010000, so 110000 must come from the
    // stored text.
    r.fields["tablet_method_marks"] = storedMarks(r, "110000");
    r.fields["disposition"] = "DANGER";
    ASSERT_TRUE(methodFlags(r));
    EXPECT_EQ(*methodFlags(r), (MethodMarks{true, true, false, false, false, false}));
    EXPECT_EQ(marksOf(buildReportRow(r, Layout::Wrzn)), "110000") << "valid stored marks override the danger rule";
}

TEST(ReportRow, DerivedMarksJudgeDecayByTheChosenField) {
    const pole::Inspection r = record({"Partial", "Full Excavate", "Sound & Bore"}, {{"effective", "0"}, {"decay_this", "4"}});
    // `true` judges by effective, where 0 gives the No marks; `false` judges by decay_this, where
    // 4 gives the Decay marks.
    EXPECT_EQ(methodMarks(r, true), (MethodMarks{false, true, true, false, true, false}));
    EXPECT_EQ(methodMarks(r, false), (MethodMarks{false, true, false, true, false, true}));
}

TEST(ReportRow, FlagsAreExactlyOne) {
    // Values that look true, and a 1 with a space beside it, must leave the flags off.
    for (const char* value : {"true", "yes", "11", " 1", "1 ", ""}) {
        const Row row = buildReportRow(record({}, {{"transformers", value}, {"estimated", value}, {"internal_treat", value}}),
                                       Layout::Legacy);
        EXPECT_FALSE(row.transformers || row.estimated || row.internalTreat) << value;
    }
    const Row row = buildReportRow(record({}, {{"transformers", "1"}, {"estimated", "1"}, {"internal_treat", "1"}}),
                                   Layout::Wrzn);
    EXPECT_TRUE(row.transformers && row.estimated && row.internalTreat);
}

TEST(ReportRow, CopiesTheTextsAsTheRecordHoldsThem) {
    // Texts are not trimmed or checked: " SP " keeps its spaces and a count of "x" stays. A field
    // the record lacks gives an empty text, and with the mode manual the construction comes from
    // construction_manual.
    pole::Inspection r = record({}, {{"vintage", "1978"}, {"species", " SP "}, {"class", "4"}, {"height", "40"},
                                     {"original", "38.5"}, {"boron_count", "2"}, {"tamblex_count", "x"},
                                     {"construction_mode", "manual"}, {"construction_manual", "3PH-T"}});
    r.header.location = "Elm St";
    const Row row = buildReportRow(r, Layout::Legacy);
    EXPECT_EQ(row.poleNumber, "P-7");
    EXPECT_EQ(row.location, "Elm St");
    EXPECT_EQ(row.species, " SP ");
    EXPECT_EQ(row.poleClass, "4");
    EXPECT_EQ(row.height, "40");
    EXPECT_EQ(row.tamblexCount, "x");
    EXPECT_EQ(row.decayLast, "");
    EXPECT_EQ(row.construction, "3PH-T");
    r.fields["vintage"] = "1990";
    EXPECT_EQ(fieldOf(row.record.fields, "vintage"), "1978") << "a built row keeps its own copy";
}

TEST(ReportRow, MeasurementStampQuotesEachItem) {
    const pole::Inspection r =
        record({"Visual", "Partial"}, {{"original", "3\"1"}, {"effective", "a\\b"}, {"decay_this", "1"}});
    // The methods come in the set's sorted order, Partial before Visual. Quotes and backslashes
    // inside an item are escaped, which keeps neighbouring items apart, and an absent item still
    // takes its place as an empty pair of quotes, here the last.
    EXPECT_EQ(measurementText(r), R"("Partial""Visual""3\"1""a\\b""1""")");
}

TEST(ReportRow, TownshipRangeSectionText) {
    struct Case {
        std::optional<int> township, range, section;
        std::string side;
        std::string expected;
    };
    // Absent parts leave no gap or stray space, and a negative number keeps its sign: -5 gives
    // "TWNSHP -5N".
    const Case cases[] = {
        {12, 3, 14, "", "TWNSHP 12N RANGE 3W Section 14"},
        {std::nullopt, std::nullopt, std::nullopt, "E", "Side E"},
        {std::nullopt, std::nullopt, std::nullopt, "", ""},
        {-5, std::nullopt, 2, "W", "TWNSHP -5N Section 2 Side W"},
    };
    for (const Case& c : cases) {
        pole::Header header;
        header.township = c.township;
        header.range_number = c.range;
        header.section = c.section;
        header.side = c.side;
        EXPECT_EQ(plssHeaderText(header), c.expected);
    }
}

}  // namespace
