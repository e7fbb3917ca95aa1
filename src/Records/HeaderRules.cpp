#include "Records/HeaderRules.h"

#include "Configuration/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace pole {

namespace {

bool isJobNumber(const std::string& text) {
    if (text.empty() || text.size() > 16) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    });
}

bool isAllowedSide(const std::string& side) {
    constexpr std::array<std::string_view, 8> sides = {"N", "S", "E", "W", "NE", "NW", "SE", "SW"};
    return std::find(sides.begin(), sides.end(), side) != sides.end();
}

bool hasAnyPlssValue(const Header& header) {
    return header.township.has_value() || header.range_number.has_value() || header.section.has_value();
}

constexpr const char* typedTokenMessage = "Use a number followed by its direction, such as 14N or 35E. ";

}  // namespace

std::string validateHeader(const Header& header, bool requireLocation) {
    std::string result;
    const bool complete = header.hasCompletePlss();
    if (!isJobNumber(header.job_number)) result += "Job Number is required (up to 16 letters, digits, or hyphens). ";
    if (trim(header.customer).empty()) result += "Customer is required. ";
    if (trim(header.inspector).empty()) result += "Configure the assigned inspector in settings.xml. ";
    if (trim(header.weather).empty()) result += "Weather is required. ";
    if (hasAnyPlssValue(header) && !complete)
        result += "Enter township, range, and section together, or clear the entire group. ";
    if (requireLocation && trim(header.map_number).empty() && trim(header.location).empty() && !complete)
        result += "Enter a map number, a location, or a complete township/range/section group. ";
    if (!header.side.empty() && !complete)
        result += "Side may only be selected with a complete township/range/section group. ";
    if (!header.side.empty() && !isAllowedSide(header.side)) result += "Select a valid section side. ";
    return result;
}

std::string validateRecordHeader(const Inspection& record, bool requireLocation) {
    std::string result = validateHeader(record.header, requireLocation);
    const auto township = trim(inspectionFieldText(record, "header_township"));
    if (!township.empty() && !parsePlssToken(township, "NS")) result += typedTokenMessage;
    const auto range = trim(inspectionFieldText(record, "header_range"));
    if (!range.empty() && !parsePlssToken(range, "EW")) result += typedTokenMessage;
    const auto section = trim(inspectionFieldText(record, "header_section"));
    if (!section.empty()) {
        const auto value = parseDigits(section);
        if (!value || *value < 1 || *value > 36) result += "Section must be a whole number from 1 to 36. ";
    }
    return result;
}

std::optional<PlssToken> parsePlssToken(std::string text, const std::string& allowed) {
    text = trim(std::move(text));
    if (text.size() < 2 || text.size() > 4) return std::nullopt;
    char direction = text.back();
    if (direction >= 'a' && direction <= 'z') direction = static_cast<char>(direction - 'a' + 'A');
    if (allowed.find(direction) == std::string::npos) return std::nullopt;
    text.pop_back();
    const auto number = parseDigits(text);
    if (!number || *number < 1 || *number > 999) return std::nullopt;
    return PlssToken{*number, direction};
}

std::vector<std::string> plssSummaryLines(const Inspection& record) {
    const Header& header = record.header;
    std::vector<std::string> lines;
    if (!trim(header.map_number).empty()) lines.push_back("Map # " + header.map_number);
    std::string group;
    const auto add = [&group](const std::string& part) {
        if (!group.empty()) group += ", ";
        group += part;
    };
    if (header.township) add(fmt::format("Township: {:02}{}", *header.township, header.township_direction));
    if (header.range_number) add(fmt::format("Range: {:02}{}", *header.range_number, header.range_direction));
    if (header.section) add(fmt::format("Section: {}", *header.section));
    if (!trim(header.side).empty()) add("Side: " + header.side);
    if (!group.empty()) lines.push_back(group);
    return lines;
}

}  // namespace pole
