/*
 * Turns one named field of a saved inspection into a typed value for rules and formulas. The name
 * is checked against the field catalogue first; the combined resistance and the two list fields
 * then take their own paths, and the rest are fetched as text and converted by the field's type. A
 * blank field comes back as not present, while text that its type cannot read throws with the
 * record's id.
 */
#include "Invoice/RecordValues.h"

#include "Configuration/Text.h"
#include "Configuration/WeatherText.h"
#include "InvoiceRules/FieldCatalog.h"
#include "InvoiceRules/RuleMatching.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace pole::invoice {

using rules::FieldType;
using rules::FieldValue;

namespace {

// The text without leading and trailing space, TAB, CR and LF.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The stored text of a field of the record's field map; empty when absent.
std::string_view storedText(const Inspection& record, std::string_view key) {
    const auto found = record.fields.find(key);
    return found == record.fields.end() ? std::string_view{} : std::string_view(found->second);
}

bool hasDigit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The largest of the three resistance readings.
FieldValue anyResistance(const Inspection& record) {
    FieldValue value;
    // Starting at 0 keeps the result from going negative, which the formatting below relies on, as
    // it writes no sign.
    std::int64_t largest = 0;
    for (const char* key : {"reading1", "reading2", "reading3"}) {
        const std::string_view reading = trimmed(storedText(record, key));
        // Blank readings are skipped, and if all three are blank the value stays not present.
        if (reading.empty()) continue;
        const auto hundredths = parseRecordNumber(reading);
        // One unreadable reading fails the whole field, even when the others are sound.
        if (!hundredths) throw std::runtime_error(fmt::format("Invalid resistance in record {}", record.id));
        largest = std::max(largest, *hundredths);
        value.present = true;
    }
    if (value.present) {
        value.number = largest;
        // Readings of "12.5" and "3" compare as 1250 and 300, and the text becomes "12.50".
        value.text = fmt::format("{}.{:02}", largest / 100, largest % 100);
    }
    return value;
}

// Township 5 with direction "N" gives "5N". A direction without a number gives empty text, so the
// field counts as absent.
std::string numberWithDirection(const std::optional<std::int32_t>& number, const std::string& direction) {
    return number ? std::to_string(*number) + direction : std::string{};
}

// Keys are compared as views: the length decides most comparisons.
std::string recordText(const Inspection& record, std::string_view key) {
    const Header& header = record.header;
    if (key == "township") return numberWithDirection(header.township, header.township_direction);
    if (key == "range") return numberWithDirection(header.range_number, header.range_direction);
    if (key == "section") return header.section ? std::to_string(*header.section) : std::string{};
    if (key == "side") return header.side;
    if (key == "customer") return header.customer;
    if (key == "job") return header.job_number;
    if (key == "inspector") return header.inspector;
    if (key == "location") return header.location;
    if (key == "map") return header.map_number;
    if (key == "pole") return record.pole_number;
    if (key == "notes") return record.notes;
    // Keeps the first ten characters, the length of a YYYY-MM-DD date; a shorter text is taken
    // whole.
    if (key == "date") return record.created_local.substr(0, 10);
    if (key == "weather") return weather::conditionText(header.weather);
    // Keys without a member of their own are looked up in the field map, and an absent one gives
    // empty text. Only these are trimmed; the members above are returned as stored.
    return std::string(trimmed(storedText(record, key)));
}

}  // namespace

// Text without a digit, such as "-" or ".", is turned away before the parser sees it. "12.5" gives
// 1250.
std::optional<std::int64_t> parseRecordNumber(std::string_view text) {
    if (!hasDigit(text)) return std::nullopt;
    const auto hundredths = parseHundredths(text);
    if (!hundredths) return std::nullopt;
    return *hundredths;
}

FieldValue sourceValue(const Inspection& record, const std::string& name) {
    // Looked up before the branches, so a key outside the catalogue is refused instead of passing
    // for an empty field.
    const rules::FieldInfo& field = rules::findField(name);
    const std::string_view key = name;
    if (key == "resistance_any") return anyResistance(record);
    FieldValue value;
    // List fields fill members and leave text unset; they are present when at least one member was
    // added.
    if (key == "methods" || key == "construction") {
        if (key == "methods") {
            for (const std::string& method : record.inspection_methods) value.members.insert(methodLabel(method));
        } else {
            value.members.insert(record.construction_codes.begin(), record.construction_codes.end());
            // A construction entered by hand joins the coded ones as one more member.
            const std::string_view manual = storedText(record, "construction_manual");
            if (!manual.empty()) value.members.emplace(manual);
        }
        value.present = !value.members.empty();
        return value;
    }
    value.text = recordText(record, key);
    // Set before presence is decided, so a record without a disposition counts as present with the
    // value "None".
    if (key == "disposition" && value.text.empty()) value.text = "None";
    // Blanks alone count as absent, though the text itself keeps its spaces. Returning here keeps
    // an empty number or checkbox from being reported as invalid.
    value.present = !trimmed(value.text).empty();
    if (!value.present) return value;
    if (field.type == FieldType::Numeric) {
        value.number = parseRecordNumber(value.text);
        if (!value.number) throw std::runtime_error(fmt::format("Invalid {} in record {}", field.label, record.id));
    } else if (field.type == FieldType::YesNo) {
        // Only these four spellings are accepted, in lower case; "yes" or "True" throws instead of
        // being read as unchecked.
        if (value.text == "1" || value.text == "true") {
            value.yes = true;
        } else if (value.text == "0" || value.text == "false") {
            value.yes = false;
        } else {
            throw std::runtime_error(fmt::format("Unknown checkbox value in record {}: {}", record.id, field.label));
        }
    }
    return value;
}

}  // namespace pole::invoice
