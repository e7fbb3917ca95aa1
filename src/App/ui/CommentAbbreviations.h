#pragma once

#include "UI/Detached.h"

#include <QPointer>

class QPlainTextEdit;

namespace pole {

class ScreenContext;

// ABBREVIATIONS of "comment-abbrv.xml": a pick goes into `comments`. A
// list that cannot be read is shown in a message instead.
Detached commentAbbreviationsDialog(ScreenContext& context, QPointer<QPlainTextEdit> comments);

}  // namespace pole
