#pragma once

#include "Records/Inspection.h"

#include <optional>
#include <string>

namespace pole::reports {

// The report form layout; any value other than 1 is the legacy form.
enum class Layout : int { Legacy = 0, Wrzn = 1 };

// The six inspection-method marks of a row.
struct MethodMarks {
    bool visual = false;
    bool soundAndBore = false;
    bool partialNo = false;
    bool partialDecay = false;
    bool excavateNo = false;
    bool excavateDecay = false;

    friend bool operator==(const MethodMarks&, const MethodMarks&) = default;
};

// One line of the report form: a copy of the record and what the form shows
// for it.
struct Row {
    Inspection record;
    std::string poleNumber;
    std::string location;
    std::string vintage;
    std::string species;
    std::string preservative;
    std::string poleClass;
    std::string height;
    std::string construction;
    std::string original;
    std::string effective;
    std::string previousTreatment;
    std::string decayThis;
    std::string decayLast;
    std::string boronCount;
    std::string tamblexCount;
    std::string comments;
    bool transformers = false;
    bool estimated = false;
    MethodMarks marks;
    bool rejectOrDanger = false;
    bool internalTreat = false;
};

Row buildReportRow(const Inspection& record, Layout layout);

// The marks stored by the tablet form in "tablet_method_marks", when their
// stamp still matches the record's measurements.
std::optional<MethodMarks> methodFlags(const Inspection& record);

// The stored marks when valid, else marks derived from the record's methods;
// decay is judged by "effective" or by "decay_this".
MethodMarks methodMarks(const Inspection& record, bool judgeByEffective);

// A comparison key over the methods and the four measurements, each item
// quoted as std::quoted writes it.
std::string measurementText(const Inspection& record);

// "TWNSHP 12N RANGE 3W Section 14 Side E", with the parts that are present.
std::string plssHeaderText(const Header& header);

}  // namespace pole::reports
