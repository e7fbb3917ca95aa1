#pragma once

#include "Records/Inspection.h"
#include "Records/RecordList.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// The saved records of the home screen (ids and statuses), oldest first,
// and the position of the shown one.
class RecordNavigation {
public:
    // Sorts the records by id; the record with `selectedId` is shown, the
    // first one when no record has that id.
    RecordNavigation() = default;
    RecordNavigation(std::vector<RecordListing> records, std::int64_t selectedId);

    std::optional<std::int64_t> selectedId() const;
    std::optional<std::int64_t> previousId() const;
    std::optional<std::int64_t> nextId() const;

private:
    std::vector<RecordListing> records_;
    std::size_t index_ = 0;
};

// The texts of one record card.
struct RecordSummaryText {
    std::string mapLine;
    std::string plssLine;
    std::string detailLine;
    std::string methodsLine;
    std::string notes;
    // The disposition is exactly "REJECT" or "DANGER".
    bool flagged = false;
};

RecordSummaryText recordSummaryText(const Inspection& record);

// "14N" for 14 and "N"; empty when the number is absent.
std::string plssPartText(std::optional<int> number, const std::string& direction);

// The display text of the record's construction: the manual text, else the
// chosen codes joined with ", ".
std::string constructionText(const Inspection& record);

}  // namespace pole
