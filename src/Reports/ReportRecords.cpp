/*
 * Applies the report's record filter with std::remove_if, which only shifts elements: those from
 * the returned iterator on have unspecified values until the caller erases them.
 */
#include "Reports/ReportRecords.h"

#include <algorithm>

namespace pole::reports {

RecordIterator filterReportRecords(RecordIterator first, RecordIterator last, bool rejectAndDangerOnly) {
    return std::remove_if(first, last, [rejectAndDangerOnly](const Inspection& record) {
        if (record.status != InspectionStatus::Completed) return true;
        if (!rejectAndDangerOnly) return false;
        const std::string disposition = inspectionFieldText(record, "disposition");
        return disposition != "REJECT" && disposition != "DANGER";
    });
}

}  // namespace pole::reports
