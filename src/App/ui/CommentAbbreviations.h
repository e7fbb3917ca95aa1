#pragma once

#include "UI/Detached.h"

#include <QPointer>

class QPlainTextEdit;

namespace pole {

class Dialogs;

// ABBREVIATIONS of "comment-abbrv.xml": a pick goes into `comments`. A
// list that cannot be read is shown in a message instead.
Detached commentAbbreviationsDialog(Dialogs& dialogs, QPointer<QPlainTextEdit> comments);

}  // namespace pole
