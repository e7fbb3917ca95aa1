/*
 * Turns a record into texts that are compared rather than parsed. One text covers the record's
 * values, to notice that a stored record has changed; the other joins the due warnings with the
 * values behind them, to notice that a warning was already shown. Both depend on a fixed order of
 * the parts.
 */
#include "Tablet/RecordSnapshot.h"

#include "Records/FieldRules.h"

#include <fmt/format.h>

#include <array>
#include <iomanip>
#include <sstream>

namespace pole {

std::string recordSnapshot(const Inspection& record) {
    std::ostringstream out;
    // Quotes and escapes keep neighbours apart: "ab" then "c" differs from "a" then "bc", even
    // when a text itself holds quotes.
    const auto quoted = [&out](const std::string& text) { out << std::quoted(text); };
    out << record.id;
    quoted(record.uuid);
    quoted(record.created_local);
    out << static_cast<int>(record.status);
    quoted(record.pole_number);
    quoted(record.notes);
    const Header& header = record.header;
    for (const std::string* text : {&header.customer, &header.inspector, &header.weather, &header.map_number,
                                    &header.location, &header.job_number, &header.side, &header.township_direction,
                                    &header.range_direction})
        quoted(*text);
    out << header.township.value_or(0) << '|' << header.range_number.value_or(0) << '|' << header.section.value_or(0);
    for (const auto& [key, value] : record.fields) {
        quoted(key);
        quoted(value);
    }
    for (const std::string& method : record.inspection_methods) quoted(method);
    for (const std::string& code : record.construction_codes) quoted(code);
    // Locale-free digits: the stream's locale is never consulted here.
    if (record.gps) out << fmt::format("{:.17g},{:.17g}", record.gps->latitude, record.gps->longitude);
    return out.str();
}

InspectionWarning inspectionWarning(const Inspection& record, int warningPercent, const ReferenceCheck& screening) {
    InspectionWarning warning;
    for (const std::string& message : effectiveCircumferenceWarnings(record, warningPercent, 1))
        warning.text += message + "\n";
    // Status 1 is the one answer that adds nothing.
    if (screening.status != 1) warning.text += screening.message;
    warning.key = warning.text;
    static constexpr std::array<const char*, 10> keys{"original",    "effective",       "decay_this",
                                                      "decay_last",  "disposition",     "effective_basis",
                                                      "calculator_input", "species", "class", "height"};
    // With the values in the key, a warning of unchanged wording still counts as new once one of
    // these fields is edited.
    for (const char* key : keys) warning.key += inspectionFieldText(record, key) + "|";
    return warning;
}

}  // namespace pole
