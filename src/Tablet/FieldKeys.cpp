/*
 * Answers what the form knows about a field key, reads and writes a cell's value in the record,
 * and checks typed text. The caption, length and kind questions all go through entry(), which
 * searches one constant table and falls back to a plain row. recordText and setRecordText share
 * one routing of keys to members and have to change together. validateFieldValue builds on the
 * table and leaves the range and precision of numeric fields to NumericEntry; it reports a problem
 * as text and stores nothing.
 */
#include "Tablet/FieldKeys.h"

#include "Records/NumericEntry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace pole {
namespace {

// What the form knows about one field key as such. Keys compare exactly.
struct FieldKey {
    // The views point at string literals in the table, so they stay valid for the whole run. The
    // rows are filled by position, which makes the member order below part of the table's format.
    std::string_view key;
    std::string_view caption;  // empty: the key itself is the caption
    int maxLength = 1000;
    bool numeric = false;
    bool choice = false;
    bool inlineEdit = false;  // typed in place
};

// Every key the form treats specially; any other key is a plain one
// (caption the key itself, 1000 characters, nothing else).
constexpr std::array<FieldKey, 22> table{{
    {"customer", "Customer", 1000, false, true, false},
    {"job", "Job Number", 16, false, false, true},
    {"weather", "Weather", 1000, false, true, false},
    {"map", "Map #", 55, false, false, true},
    {"plss", "Township / Range / Section / Side", 1000, false, false, false},
    {"pole", "Pole #", 16, false, false, true},
    {"location", "Location", 1000, false, false, true},
    {"vintage", "Date", 4, true, false, true},
    {"original", "Circumference", 3, true, false, true},
    {"effective", "Eff Circ", 3, true, false, true},
    {"decay_this", "Decay This Cycle", 3, true, false, true},
    {"decay_last", "Decay Last Cycle", 3, true, false, true},
    {"previous_treatment", "Prior Insp", 1000, false, false, true},
    {"notes", "Comments", 255, false, false, true},
    {"class", "Class", 1000, false, true, false},
    {"height", "Height", 1000, false, true, false},
    {"boron_count", "Boron Rods", 1000, false, true, false},
    {"tamblex_count", "Tamblex\u2122", 1000, false, true, false},
    {"clearance", "Clearance", 6, true, false, false},
    {"species", "", 1000, false, true, false},
    {"preservative", "", 1000, false, true, false},
    {"reading1", "", 6, true, false, false},
}};

// Has static lifetime because entry() hands out a reference to it.
constexpr FieldKey plainKey{};

// Never fails: an unknown key gets the plain row, whose empty caption makes fieldCaption return
// the key itself.
const FieldKey& entry(const std::string& key) {
    const auto found = std::find_if(table.begin(), table.end(), [&](const FieldKey& row) { return row.key == key; });
    return found == table.end() ? plainKey : *found;
}

// Starts at index 1 so that each character is compared with the one before it; empty and
// one-character texts give false.
bool hasTwoAdjacentDigits(const std::string& text) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (digit(text[i - 1]) && digit(text[i])) return true;
    }
    return false;
}

}  // namespace

std::string fieldCaption(const std::string& key) {
    const FieldKey& row = entry(key);
    // "job" gives "Job Number", while "species" has a row without a caption and so gives
    // "species".
    return row.caption.empty() ? key : std::string(row.caption);
}

int fieldMaxLength(const std::string& key) {
    return entry(key).maxLength;
}

bool isNumericField(const std::string& key) {
    return entry(key).numeric;
}

bool isChoiceField(const std::string& key) {
    return entry(key).choice;
}

bool isInlineField(const std::string& key) {
    return entry(key).inlineEdit;
}

std::string recordText(const Inspection& record, const std::string& key) {
    // A key routed here but not in setRecordText, or the reverse, would be written to one place
    // and read from another.
    if (key == "pole") return record.pole_number;
    if (key == "location") return record.header.location;
    if (key == "notes") return record.notes;
    if (key == "job") return record.header.job_number;
    if (key == "map") return record.header.map_number;
    return inspectionFieldText(record, key);
}

void setRecordText(Inspection& record, const std::string& key, const std::string& text) {
    if (key == "pole") record.pole_number = text;
    else if (key == "location") record.header.location = text;
    else if (key == "notes") record.notes = text;
    else if (key == "job") record.header.job_number = text;
    else if (key == "map") record.header.map_number = text;
    else record.fields[key] = text;
}

std::string validateFieldValue(const Inspection& record, const std::string& key, const std::string& value) {
    // Over-long notes are the notes rules' to refuse.
    if (key != "notes" && value.size() > static_cast<std::size_t>(fieldMaxLength(key))) return "The value is too long.";
    // Clearing a cell is accepted for every key, numeric ones included, so the checks below can
    // count on at least one character.
    if (value.empty()) return {};
    if (key == "pole" || key == "job") {
        const auto allowed = [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        };
        if (!std::all_of(value.begin(), value.end(), allowed)) return "Use letters, digits, or hyphens.";
    }
    if (isNumericField(key)) {
        // The verdict may depend on the record and the key as well as the text, which is why the
        // record is passed in.
        if (!NumericEntry(record, key).typed(value).valid()) {
            return key == "vintage" ? "Enter a four-digit year from 1880 through the current year."
                                    : "Value out of range or invalid numeric precision.";
        }
    }
    // "A12" passes; "12" is too short and "1A2" has no two digits side by side.
    if (key == "previous_treatment" && (value.size() < 3 || !hasTwoAdjacentDigits(value)))
        return "Prior Insp needs three characters and a two-digit year.";
    return {};
}

std::optional<int> parseInteger(const std::string& text) {
    if (text.empty()) return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so comparing `at` with `end` is what
    // refuses "12a". 2147483648 does not fit an int and sets the error instead.
    if (error != std::errc() || at != end) return std::nullopt;
    return value;
}

}  // namespace pole
