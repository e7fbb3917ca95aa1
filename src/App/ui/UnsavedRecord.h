#pragma once

#include <QCoro/QCoroTask>

namespace pole {

class Dialogs;
class HandheldRecord;

// Before the handheld record is let go (another record opened, the layout
// switched, the window closed): stores what it holds that the database does
// not; when that fails, asks "Discard changes?" with the reason. True when
// it may go: stored, or dropped by the crew's choice; false when they stay
// or the question cannot be shown.
QCoro::Task<bool> releaseUnsaved(HandheldRecord& record, Dialogs& dialogs);

}  // namespace pole
