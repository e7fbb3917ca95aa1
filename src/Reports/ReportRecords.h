#pragma once

#include "Records/Inspection.h"

#include <vector>

namespace pole::reports {

using RecordIterator = std::vector<Inspection>::iterator;

// Selects the records of the inspection report: completed records only and,
// with `rejectAndDangerOnly`, only those whose "disposition" is exactly
// "REJECT" or "DANGER". The records kept move to the front in their order;
// returns the end of them, and the caller erases the rest.
RecordIterator filterReportRecords(RecordIterator first, RecordIterator last, bool rejectAndDangerOnly);

}  // namespace pole::reports
