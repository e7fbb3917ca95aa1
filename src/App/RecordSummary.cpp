#include "App/RecordSummary.h"

#include <fmt/format.h>

#include <algorithm>

namespace pole {
namespace {

std::string numberText(std::optional<int> number) {
    return number ? fmt::format("{}", *number) : std::string();
}

std::string field(const Inspection& record, const char* key) {
    return inspectionFieldText(record, key);
}

std::string trimmedPiece(const std::string& text) {
    const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

RecordNavigation::RecordNavigation(std::vector<Inspection> list, std::int64_t selectedId) : records(std::move(list)) {
    std::stable_sort(records.begin(), records.end(),
                     [](const Inspection& a, const Inspection& b) { return a.id < b.id; });
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].id == selectedId) {
            index = i;
            break;
        }
    }
}

const Inspection* RecordNavigation::selected() const {
    return records.empty() ? nullptr : &records[index];
}

std::optional<std::int64_t> RecordNavigation::previousId() const {
    if (index == 0 || records.empty()) return std::nullopt;
    return records[index - 1].id;
}

std::optional<std::int64_t> RecordNavigation::nextId() const {
    if (index + 1 >= records.size()) return std::nullopt;
    return records[index + 1].id;
}

std::string plssPartText(std::optional<int> number, const std::string& direction) {
    return number ? numberText(number) + direction : std::string();
}

std::string constructionText(const Inspection& record) {
    if (field(record, "construction_mode") == "manual") return field(record, "construction_manual");
    const std::string order = field(record, "construction_order");
    std::vector<std::string> codes;
    const auto add = [&codes, &record](const std::string& code) {
        if (record.construction_codes.count(code) && std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(code);
    };
    if (!order.empty()) {
        std::size_t start = 0;
        while (true) {
            const auto comma = order.find(',', start);
            add(trimmedPiece(order.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    for (const std::string& code : record.construction_codes) add(code);
    // A free text stored where the codes go is shown as it was written.
    if (codes.empty()) return order;
    std::string text;
    for (const std::string& code : codes) text += (text.empty() ? "" : ", ") + code;
    return text;
}

RecordSummaryText recordSummaryText(const Inspection& record) {
    const Header& header = record.header;
    RecordSummaryText summary;
    summary.mapLine = "Map #: " + header.map_number;
    summary.plssLine = "T" + plssPartText(header.township, header.township_direction) + " R" +
                       plssPartText(header.range_number, header.range_direction) + " Sect " +
                       numberText(header.section) + " Side " + header.side;
    summary.detailLine = record.pole_number + " " + header.location + " | " + field(record, "vintage") + " | " +
                         field(record, "species") + field(record, "preservative") + " | " + field(record, "class") +
                         "\\" + field(record, "height") + " | " + constructionText(record) + " | " +
                         field(record, "original") + "-" + field(record, "effective") + " ";
    for (const std::string& method : record.inspection_methods) {
        summary.methodsLine += (summary.methodsLine.empty() ? "" : ", ") + method;
    }
    summary.notes = record.notes;
    std::replace_if(
        summary.notes.begin(), summary.notes.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    const std::string disposition = field(record, "disposition");
    summary.flagged = disposition == "REJECT" || disposition == "DANGER";
    return summary;
}

}  // namespace pole
