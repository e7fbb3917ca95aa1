/*
 * Turns typed header texts into a record's header values and back. Township, range and section
 * keep the typed text in `fields` beside the parsed value in `header`, so wrong input can still be
 * shown while the parsed value is unset. Their apply functions then refresh the side and return a
 * sentence to show, or nothing when the text is valid or blank. Other functions check job numbers,
 * build customer lists and decide whether the header lets the user go on.
 */
#include "Entry/HeaderForm.h"

#include "Configuration/Text.h"
#include "Configuration/TimeZones.h"
#include "Records/HeaderRules.h"

#include <fmt/format.h>

#include <algorithm>

namespace pole {
namespace {

constexpr std::size_t jobNumberLength = 16;

bool isJobNumberCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

// Empty text passes here although it is no valid job number, so the box can be emptied while
// editing.
bool acceptsJobNumberEdit(std::string_view text) {
    return text.empty() || isValidJobNumber(text);
}

bool isValidJobNumber(std::string_view text) {
    // Every allowed character is one byte, so bytes count characters.
    return !text.empty() && text.size() <= jobNumberLength && std::ranges::all_of(text, isJobNumberCharacter);
}

const PlssField& plssField(PlssPart part) {
    static constexpr PlssField township{"header_township", "Township (e.g. 14N)", "NS"};
    static constexpr PlssField range{"header_range", "Range (e.g. 35E)", "EW"};
    return part == PlssPart::Township ? township : range;
}

// Typed text wins even when it is empty or could not be parsed. Without it the text is built from
// the header: 7 and "N" give "07N", and no number gives empty text.
std::string plssFieldText(const Inspection& record, PlssPart part) {
    if (const auto typed = record.fields.find(plssField(part).key); typed != record.fields.end()) return typed->second;
    const Header& header = record.header;
    const auto& number = part == PlssPart::Township ? header.township : header.range_number;
    const std::string& direction = part == PlssPart::Township ? header.township_direction : header.range_direction;
    return number ? fmt::format("{:02}{}", *number, direction) : std::string();
}

std::optional<std::string> applyPlssText(Inspection& record, PlssPart part, const std::string& text) {
    const PlssField& field = plssField(part);
    record.fields[field.key] = text;
    const auto token = parsePlssToken(text, field.letters);
    auto& number = part == PlssPart::Township ? record.header.township : record.header.range_number;
    std::string& direction = part == PlssPart::Township ? record.header.township_direction : record.header.range_direction;
    // Unparsed text clears the number but leaves the old direction, which plssFieldText shows only
    // together with a number.
    number = token ? std::optional(token->number) : std::nullopt;
    if (token) direction = std::string(1, token->direction);
    // Has to follow the changes above, because it judges the header as it now stands.
    refreshSide(record);
    if (!token && !trim(text).empty()) return "Use a number followed by a direction, such as 14N or 35E.";
    return std::nullopt;
}

std::string sectionFieldText(const Inspection& record) {
    if (const auto typed = record.fields.find("header_section"); typed != record.fields.end()) return typed->second;
    return record.header.section ? std::to_string(*record.header.section) : std::string();
}

std::optional<std::string> applySectionText(Inspection& record, const std::string& text) {
    record.fields["header_section"] = text;
    const auto value = parseDigits(text);
    // "36" is stored as 36; "0" and "37" leave the section unset while their text stays in
    // `fields`.
    record.header.section = value && *value >= 1 && *value <= 36 ? value : std::nullopt;
    refreshSide(record);
    if (!record.header.section && !trim(text).empty()) return "Section must be a whole number from 1 to 36.";
    return std::nullopt;
}

// The first, empty item matches a cleared side. The list is static, so the reference stays valid
// after the call.
const std::vector<std::string>& sideChoices() {
    static const std::vector<std::string> sides{"", "S", "N", "W", "E", "NW", "NE", "SW", "SE"};
    return sides;
}

// Only removes a side, never sets one: once township, range or section is lost, a side chosen
// earlier must not remain.
bool refreshSide(Inspection& record) {
    const bool complete = record.header.hasCompletePlss();
    if (!complete) record.header.side.clear();
    return complete;
}

// A missing list gives just the settings customer. A list that is present, even an empty one,
// keeps its order and gets that customer at the end if it lacks it: A, B with C gives A, B, C.
std::vector<std::string> customerChoices(const std::string& settingsCustomer,
                                         const std::optional<std::vector<std::string>>& fileNames) {
    if (!fileNames) return {settingsCustomer};
    std::vector<std::string> names = *fileNames;
    if (std::ranges::find(names, settingsCustomer) == names.end()) names.push_back(settingsCustomer);
    return names;
}

// An empty record customer is added too when the list has no empty item, so the record's value is
// among the choices.
std::vector<std::string> withRecordCustomer(std::vector<std::string> customers, const std::string& recordCustomer) {
    if (std::ranges::find(customers, recordCustomer) == customers.end()) customers.push_back(recordCustomer);
    return customers;
}

// All three must hold: no complaint about the record's header, an inspector that is more than
// blanks, and a supported time zone. The last two come from the settings, not from the record.
bool headerContinues(const Inspection& record, const std::string& settingsInspector,
                     const std::string& settingsTimeZone) {
    return validateRecordHeader(record, false).empty() && !trim(settingsInspector).empty() &&
           isSupportedTimeZone(settingsTimeZone);
}

}  // namespace pole
