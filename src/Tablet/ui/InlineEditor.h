#pragma once

#include "UI/ui/VirtualKeyboard.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace pole {
class WorkspaceModel;
}  // namespace pole

namespace pole::ui {

class FormView;

// What the typed cell needs: the open record, the form it lies on, and what
// follows a change and the cell's end.
struct InlineEditorContext {
    WorkspaceModel& model;
    FormView& view;
    // Without it the device types on its own keyboard.
    std::function<bool()> virtualKeyboardEnabled;
    std::filesystem::path programFolder;
    // A typed change: the draft is written after a pause.
    std::function<void()> changed;
    // The cell closed: the record's cells show it and its draft is written.
    std::function<void()> closed;
};

// The cell typed in place over the form, and the on-screen keyboard under it.
class InlineEditor : public std::enable_shared_from_this<InlineEditor> {
public:
    explicit InlineEditor(InlineEditorContext context);
    ~InlineEditor();
    InlineEditor(const InlineEditor&) = delete;
    InlineEditor& operator=(const InlineEditor&) = delete;

    // Opens the open record's shown cell of `key` for typing.
    void begin(const std::string& key);
    // Stores the typed value; false (the cell stays open) when it is refused.
    bool commit();
    // Puts the value before typing back.
    void cancel();
    // Shows or hides the on-screen keyboard.
    void keyboard(bool show);
    // The form was made anew: the box goes with the old one.
    void forgetBox();

private:
    // Commits and opens the next (or previous) cell of the record.
    void move(bool backwards);
    // The box's keys, focus and text changes, and the keyboard's showing.
    class CellHooks;
    class KeyboardHooks;

    // The box's text changed: the notes rules and the length limit apply,
    // and the record takes the text.
    void typed(const QString& text);
    // Hides the box and writes the record's draft.
    void close();

    InlineEditorContext context_;
    QPointer<QLineEdit> editor_;
    std::string activeKey_;
    std::string previousValue_;
    std::string previousBasis_;
    // The text the notes rules last let through.
    QString accepted_;
    bool suppressEvents_ = false;
    // The on-screen keyboard under the form, in a spacer as high as it is.
    QPointer<VirtualKeyboard> inputPane_;
    QPointer<QWidget> keyboardSpacer_;
};

}  // namespace pole::ui
