#pragma once

#include "Configuration/Catalogs.h"

#include <QPointer>

#include <vector>

class QWidget;

namespace pole::ui {

class NotesBox;

// The content of the abbreviations dialog: a message line, then one button
// per entry (code and definition; named by both). A click appends the code
// to `comments` under the notes rule and clears the message line; a refused
// pick leaves the box alone and shows the reason on the message line.
// Scrolls within `maximumHeight`.
QWidget* abbreviationPicker(const std::vector<config::CommentAbbreviation>& entries, QPointer<NotesBox> comments,
                            int maximumHeight);

}  // namespace pole::ui
