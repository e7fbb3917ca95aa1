#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <functional>
#include <string>

class QLabel;

namespace pole::ui {

// A multi-line text box that holds at most `limit` UTF-16 units, as a
// single-line box with a maximum length does: typing past the limit adds
// nothing, and of a pasted text only what fits is kept (never half of a
// surrogate pair). `edited` reports each change of the text.
class NotesBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit NotesBox(int limit, QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    // Replaces the text and puts the cursor at its end; reports the change.
    void setText(const QString& text);
    // The same, reporting nothing: the text is taken as reported.
    void showText(const QString& text);

signals:
    void edited(const QString& text);

private:
    void noteChange(int position, int removed, int added);
    void checkLimit();
    void report(const QString& text);

    int limit_;
    int changeEnd_ = 0;
    bool trimming_ = false;
    QString reported_;
};

// Appends the caption and a NotesBox holding `value` to the panel; every
// change within the limit passes the whole text to `onChange`. The box's
// accessible name is the caption.
NotesBox* notesBox(QWidget* panel, const QString& caption, const QString& value, int limit,
                   std::function<void(const QString&)> onChange);

}  // namespace pole::ui
