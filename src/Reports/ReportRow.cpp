/*
 * Turns an inspection record into the texts and marks of one form line. buildReportRow copies the
 * fields, derives the marks from methods and decay, and lets stored marks replace them when
 * methodFlags accepts their stamp. That stamp is a measurementText, so stored marks lapse once a
 * method or one of the four measurements changes. methodMarks derives marks from a record without
 * building a row, by slightly different rules.
 */
#include "Reports/ReportRow.h"

#include "Configuration/Text.h"
#include "Records/ConstructionEntry.h"

#include <fmt/format.h>

#include <initializer_list>
#include <iomanip>
#include <sstream>
#include <string_view>

namespace pole::reports {

namespace {

bool holdsAny(const Inspection& record, std::initializer_list<std::string_view> names) {
    for (const auto name : names) {
        if (record.inspection_methods.count(std::string(name)) != 0) return true;
    }
    return false;
}

bool isOne(const Inspection& record, const char* key) { return inspectionFieldText(record, key) == "1"; }

bool hasDecay(const std::string& text) {
    const auto value = parseHundredths(text);
    return value && *value > 0;
}

// Blank counts as no decay, but text that parseHundredths cannot read satisfies neither this nor
// hasDecay, so such a row can end up without a derived excavation mark.
bool isNoDecay(const std::string& text) {
    const auto value = parseHundredths(text);
    return trim(text).empty() || (value && *value == 0);
}

}  // namespace

// Stored stamps are compared with this text, so changing the order or choice of fields would void
// the marks already stored. Quoting keeps neighbours apart: "12" before a blank differs from "1"
// before "2".
std::string measurementText(const Inspection& record) {
    std::ostringstream out;
    for (const auto& method : record.inspection_methods) out << std::quoted(method);
    for (const char* key : {"original", "effective", "decay_this", "decay_last"})
        out << std::quoted(inspectionFieldText(record, key));
    return out.str();
}

// The stored form is six digits, a colon and the stamp: 110010 before the colon means visual,
// sound and bore, and excavated without decay. The length test must come first, as it makes index
// 6 and the compare from position 7 valid.
std::optional<MethodMarks> methodFlags(const Inspection& record) {
    const std::string stored = inspectionFieldText(record, "tablet_method_marks");
    if (stored.size() < 7 || stored[6] != ':') return std::nullopt;
    if (stored.compare(7, std::string::npos, measurementText(record)) != 0) return std::nullopt;
    bool flags[6];
    for (int k = 0; k < 6; ++k) {
        if (stored[k] != '0' && stored[k] != '1') return std::nullopt;
        flags[k] = stored[k] == '1';
    }
    return MethodMarks{flags[0], flags[1], flags[2], flags[3], flags[4], flags[5]};
}

// The No marks are the plain negation of decay here, so an unreadable measurement counts as no
// decay.
MethodMarks methodMarks(const Inspection& record, bool judgeByEffective) {
    if (auto stored = methodFlags(record)) return *stored;
    const bool partial = holdsAny(record, {"Partial Excavate", "Partial"});
    const bool excavate = holdsAny(record, {"Excavate", "Full Excavate", "Excavated"});
    const bool decay = hasDecay(inspectionFieldText(record, judgeByEffective ? "effective" : "decay_this"));
    MethodMarks marks;
    marks.visual = holdsAny(record, {"Visual"});
    marks.soundAndBore = holdsAny(record, {"Sound & Bore", "Sound and Bore"});
    marks.partialNo = partial && !decay;
    marks.partialDecay = partial && decay;
    marks.excavateNo = excavate && !decay;
    marks.excavateDecay = excavate && decay;
    return marks;
}

// The marks are settled in steps, each able to override the one before: the legacy rules, the Wrzn
// rules, then the stored marks. The stored step must stay last, or derived marks would replace it.
Row buildReportRow(const Inspection& record, Layout layout) {
    Row row;
    row.transformers = isOne(record, "transformers");
    row.record = record;
    row.poleNumber = record.pole_number;
    row.location = record.header.location;
    row.vintage = inspectionFieldText(record, "vintage");
    row.species = inspectionFieldText(record, "species");
    row.preservative = inspectionFieldText(record, "preservative");
    row.poleClass = inspectionFieldText(record, "class");
    row.height = inspectionFieldText(record, "height");
    row.construction = readConstructionSelection(record).text();
    row.original = inspectionFieldText(record, "original");
    row.effective = inspectionFieldText(record, "effective");
    row.previousTreatment = inspectionFieldText(record, "previous_treatment");
    row.decayThis = inspectionFieldText(record, "decay_this");
    row.decayLast = inspectionFieldText(record, "decay_last");
    row.boronCount = inspectionFieldText(record, "boron_count");
    row.tamblexCount = inspectionFieldText(record, "tamblex_count");
    row.estimated = isOne(record, "estimated");

    MethodMarks& marks = row.marks;
    marks.visual = holdsAny(record, {"Visual"});
    marks.soundAndBore = holdsAny(record, {"Sound & Bore", "Sound and Bore"});
    const bool excavated = holdsAny(record, {"Partial Excavate", "Excavate", "Full Excavate"});
    // A positive decay_this sets this mark whatever the methods are, while the No mark also needs
    // an excavation method.
    marks.excavateDecay = hasDecay(row.decayThis);
    marks.excavateNo = excavated && isNoDecay(row.decayThis);

    const std::string disposition = inspectionFieldText(record, "disposition");
    row.rejectOrDanger = disposition == "REJECT" || disposition == "DANGER";

    if (layout == Layout::Wrzn) {
        const bool partial = holdsAny(record, {"Partial Excavate", "Partial"});
        const bool excavate = holdsAny(record, {"Excavate", "Full Excavate", "Excavated", "EXCAVATED"});
        // Wrzn judges decay by the effective field, where the rules above use decay_this.
        const bool noDecay = isNoDecay(row.effective);
        const bool decay = hasDecay(row.effective);
        if (row.rejectOrDanger) {
            // A REJECT or DANGER pole keeps a single derived mark on this form, sound and bore,
            // even if the record lists other methods.
            marks = MethodMarks{};
            marks.soundAndBore = true;
        } else {
            marks.partialNo = partial && noDecay;
            marks.partialDecay = partial && decay;
            marks.excavateNo = excavate && noDecay;
            marks.excavateDecay = excavate && decay;
        }
    }

    if (const auto stored = methodFlags(record)) {
        marks = *stored;
        // The legacy form has no partial columns: partial counts as excavated.
        if (layout != Layout::Wrzn) {
            marks.excavateNo = stored->excavateNo || stored->partialNo;
            marks.excavateDecay = stored->excavateDecay || stored->partialDecay;
        }
    }

    row.internalTreat = isOne(record, "internal_treat");
    row.comments = row.rejectOrDanger ? disposition + " " + record.notes : record.notes;
    return row;
}

// A direction shows only behind its number, as in "12N". With no part present the text is empty,
// which drawText skips.
std::string plssHeaderText(const Header& header) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        if (!text.empty()) text += ' ';
        text += part;
    };
    if (header.township) add("TWNSHP " + fmt::to_string(*header.township) + header.township_direction);
    if (header.range_number) add("RANGE " + fmt::to_string(*header.range_number) + header.range_direction);
    if (header.section) add("Section " + fmt::to_string(*header.section));
    if (!header.side.empty()) add("Side " + header.side);
    return text;
}

}  // namespace pole::reports
