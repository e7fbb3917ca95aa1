#include "App/RecordSummary.h"

#include "Records/ConstructionEntry.h"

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

}  // namespace

RecordNavigation::RecordNavigation(std::vector<RecordListing> list, std::int64_t selectedId) : records_(std::move(list)) {
    const auto byId = [](const RecordListing& a, const RecordListing& b) { return a.id < b.id; };
    // The store lists records newest first: turning them round is enough.
    if (std::is_sorted(records_.rbegin(), records_.rend(), byId))
        std::reverse(records_.begin(), records_.end());
    else
        std::stable_sort(records_.begin(), records_.end(), byId);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].id == selectedId) {
            index_ = i;
            break;
        }
    }
}

std::optional<std::int64_t> RecordNavigation::selectedId() const {
    if (records_.empty()) return std::nullopt;
    return records_[index_].id;
}

std::optional<std::int64_t> RecordNavigation::previousId() const {
    if (index_ == 0 || records_.empty()) return std::nullopt;
    return records_[index_ - 1].id;
}

std::optional<std::int64_t> RecordNavigation::nextId() const {
    if (index_ + 1 >= records_.size()) return std::nullopt;
    return records_[index_ + 1].id;
}

std::string plssPartText(std::optional<int> number, const std::string& direction) {
    return number ? numberText(number) + direction : std::string();
}

std::string constructionText(const Inspection& record) { return readConstructionSelection(record).text(); }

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
