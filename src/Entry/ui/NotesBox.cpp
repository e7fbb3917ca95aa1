#include "Entry/ui/NotesBox.h"

#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace pole::ui {

NotesBox::NotesBox(int limit, QWidget* parent) : QPlainTextEdit(parent), limit_(limit) {
    connect(document(), &QTextDocument::contentsChange, this, &NotesBox::noteChange);
    connect(this, &QPlainTextEdit::textChanged, this, &NotesBox::checkLimit);
}

void NotesBox::setText(const QString& text) {
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

void NotesBox::showText(const QString& text) {
    reported_ = text;
    const QSignalBlocker quiet(this);
    setText(text);
}

void NotesBox::noteChange(int position, int, int added) { changeEnd_ = position + added; }

// Cuts the excess from the end of what was just inserted; the cut itself
// changes the text again, and that change is the one reported.
void NotesBox::checkLimit() {
    if (trimming_) return;
    const QString now = toPlainText();
    const int excess = static_cast<int>(now.size()) - limit_;
    if (excess <= 0) {
        report(now);
        return;
    }
    int end = std::clamp(changeEnd_, excess, static_cast<int>(now.size()));
    int start = end - excess;
    // Never keep the first half of a surrogate pair.
    if (start > 0 && now.at(start).isLowSurrogate() && now.at(start - 1).isHighSurrogate()) --start;
    QTextCursor cut(document());
    cut.setPosition(start);
    cut.setPosition(end, QTextCursor::KeepAnchor);
    trimming_ = true;
    cut.removeSelectedText();
    trimming_ = false;
    setTextCursor(cut);
    report(toPlainText());
}

// A keystroke the limit refused leaves the text as it was: nothing to report.
void NotesBox::report(const QString& text) {
    if (text == reported_) return;
    reported_ = text;
    emit edited(text);
}

NotesBox* notesBox(QWidget* panel, const QString& caption, const QString& value, int limit,
                   std::function<void(const QString&)> onChange) {
    auto* label = wrappedText(caption);
    auto* box = new NotesBox(limit);
    box->setAccessibleName(caption);
    box->setAccessibleDescription(caption);
    label->setBuddy(box);
    box->setPlainText(value);
    box->setMinimumHeight(100);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A comment is one paragraph: Tab moves on to the next control.
    box->setTabChangesFocus(true);
    // Hooked only now, so the initial text reports nothing.
    QObject::connect(box, &NotesBox::edited, box, [onChange = std::move(onChange)](const QString& text) {
        if (onChange) onChange(text);
    });
    append(panel, label);
    append(panel, box);
    return box;
}

}  // namespace pole::ui
