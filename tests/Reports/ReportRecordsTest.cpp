/*
 * Checks the filter that picks the inspections a report lists. It works in place: the kept records
 * move to the front of the range and the end of that part is returned, in the manner of
 * std::remove_if, so the caller erases the rest. `sample` supplies a mixed list with ids out of
 * order, so a filter that sorted would fail.
 */
#include "Reports/ReportRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using pole::Inspection;
using pole::InspectionStatus;

Inspection listedRecord(std::int64_t id, InspectionStatus status, std::optional<std::string> disposition) {
    Inspection r;
    r.id = id;
    r.status = status;
    // A nullopt leaves the field out altogether, which is not the same as storing an empty text.
    if (disposition) r.fields["disposition"] = *disposition;
    return r;
}

std::vector<std::int64_t> idsOf(const std::vector<Inspection>& records) {
    std::vector<std::int64_t> ids;
    for (const Inspection& r : records) ids.push_back(r.id);
    return ids;
}

std::vector<Inspection> sample() {
    constexpr auto done = InspectionStatus::Completed;
    constexpr auto draft = InspectionStatus::Draft;
    return {
        listedRecord(7, done, "DANGER"),   listedRecord(3, done, "danger"),  listedRecord(9, draft, "REJECT"),
        listedRecord(1, done, "REJECT"),   listedRecord(4, done, std::nullopt), listedRecord(8, done, "REJECT "),
        listedRecord(2, draft, "DANGER"),  listedRecord(6, done, "SERVICEABLE"), listedRecord(5, done, "DANGER"),
        listedRecord(10, done, "Reject"),
    };
}

TEST(ReportRecords, KeepsCompletedRecordsInTheirOrder) {
    // With the switch on, the disposition must be exactly REJECT or DANGER: 3, 8 and 10 fail on
    // case or a trailing space, which leaves 7, 1, 5. With it off just the drafts 9 and 2 go, and
    // record 4 stays although it has no disposition.
    struct Case {
        bool rejectAndDangerOnly;
        std::vector<std::int64_t> kept;
    };
    for (const Case& c : {Case{true, {7, 1, 5}}, Case{false, {7, 3, 1, 4, 8, 6, 5, 10}}}) {
        std::vector<Inspection> records = sample();
        const auto end = pole::reports::filterReportRecords(records.begin(), records.end(), c.rejectAndDangerOnly);
        records.erase(end, records.end());
        EXPECT_EQ(idsOf(records), c.kept) << "switch " << c.rejectAndDangerOnly;
        // A fresh sample to compare with, because the filter has moved the elements of `records`.
        const std::vector<Inspection> original = sample();
        for (const Inspection& r : records) {
            const auto same = std::find_if(original.begin(), original.end(),
                                           [&](const Inspection& o) { return o.id == r.id; });
            ASSERT_NE(same, original.end());
            EXPECT_EQ(r, *same) << "record " << r.id << " is moved whole";
        }
    }
}

TEST(ReportRecords, EmptyRangesAndRangesWithNothingToKeep) {
    std::vector<Inspection> none;
    EXPECT_EQ(pole::reports::filterReportRecords(none.begin(), none.end(), true), none.end());
    std::vector<Inspection> drafts = {listedRecord(1, InspectionStatus::Draft, "DANGER"),
                                      listedRecord(2, InspectionStatus::Draft, std::nullopt)};
    EXPECT_EQ(pole::reports::filterReportRecords(drafts.begin(), drafts.end(), false), drafts.begin());
}

TEST(ReportRecords, WorksOnThePartOfAListItIsGiven) {
    std::vector<Inspection> records = sample();
    const auto first = records.begin() + 1;
    const auto last = records.begin() + 5;  // 3 danger, 9 draft, 1 REJECT, 4 no disposition
    const auto end = pole::reports::filterReportRecords(first, last, true);
    // Of 3, 9, 1 and 4 only 1 passes, so it moves to the front of the part, and the returned end
    // lies one past it.
    EXPECT_EQ(end - first, 1);
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(records.front().id, 7) << "before the range: untouched";
    EXPECT_EQ(records[5].id, 8) << "after the range: untouched";
}

}  // namespace
