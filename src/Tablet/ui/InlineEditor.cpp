/*
 * A single text box is laid over one form cell at a time and turns what is typed into changes to
 * the open record. begin closes any cell still open, fills the box from the record and shows it;
 * each text change then goes through typed into the model, and commit checks the value and closes
 * the cell, while cancel writes the earlier value back. An empty activeKey_ means no cell is open,
 * and suppressEvents_ mutes the box while the code itself changes it. The two hook classes turn Qt
 * events into these calls and hold the editor weakly, so the editor must be owned by a shared_ptr
 * before begin runs.
 */
#include "Tablet/ui/InlineEditor.h"

#include "Configuration/Text.h"
#include "Records/FieldRules.h"
#include "Tablet/FieldEditing.h"
#include "Tablet/FieldKeys.h"
#include "Tablet/ui/FormCanvas.h"
#include "Tablet/ui/FormView.h"
#include "Tablet/WorkspaceModel.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/Widgets.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <algorithm>
#include <exception>

namespace pole::ui {
namespace {

const QColor editingText(0, 0, 0);
const QColor editingBorder(0, 103, 192);
const QColor refusedColour(190, 0, 0);

// QColor::name gives the sheet its "#rrggbb" form, so refusedColour (190, 0, 0) becomes "#be0000".
void colour(QLineEdit& box, const QColor& text, const QColor& border) {
    const QString sheet = QStringLiteral("QLineEdit { background: white; color: %1; border: none;"
                                         " border-left: 1px solid %2; padding: 0 1px; margin: 0; }")
                              .arg(text.name(), border.name());
    // Each typed character asks again; a style sheet is slow to apply.
    if (box.styleSheet() != sheet) box.setStyleSheet(sheet);
}

// Sizes are UTF-16 code units on both sides, so a character outside the basic plane counts as two.
// typed relies on this when it compares lengths.
std::u16string toU16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString fromU16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Scrolled into view by the form's sideways frame, when it has one, and by
// the page.
void bringIntoView(QWidget* element) {
    // The walk continues past a form frame and ends at the first other scroll area, so scrollers
    // further out stay where they are.
    for (QWidget* up = element->parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroller = qobject_cast<QScrollArea*>(up)) {
            scroller->ensureWidgetVisible(element);
            if (!isFormFrame(scroller)) return;
        }
    }
}

}  // namespace

// The typed cell's keys, focus and text changes. Lives with the text box.
class InlineEditor::CellHooks : public QObject {
public:
    // The box is the parent, so the filter and the connection end with it. The box belongs to the
    // form and can outlive the editor, hence the weak pointer that is locked for each event.
    CellHooks(QLineEdit* box, std::weak_ptr<InlineEditor> editor) : QObject(box), editor_(std::move(editor)) {
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (const auto editor = editor_.lock()) editor->typed(text);
        });
    }

protected:
    // Returning true keeps the event from the line edit. The locked pointer also keeps the editor
    // alive while commit or cancel runs its callbacks.
    bool eventFilter(QObject*, QEvent* event) override {
        const auto editor = editor_.lock();
        if (!editor) return false;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Escape:
                editor->cancel();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                editor->commit();
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                // The key is consumed even when the commit is refused, so Qt's own Tab handling
                // can't carry the focus out of a cell that must stay open.
                editor->move(key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier));
                return true;
            default:
                return false;
            }
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // Escape and Enter belong to the cell, not to the window's shortcuts.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which
                // then reaches the switch above.
                event->accept();
                return true;
            }
        }
        // Focus that leaves the window with it (a dialog, another program)
        // stays with the cell.
        if (event->type() == QEvent::FocusOut && !editor->suppressEvents_) {
            // Moving to another widget commits. A refused value leaves the cell open and marked
            // although the focus has gone.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) editor->commit();
        }
        return false;
    }

private:
    std::weak_ptr<InlineEditor> editor_;
};

namespace {

// The page's scroller, outside the form's sideways frame.
QScrollArea* scrollerOf(QWidget* element) {
    for (QWidget* up = element ? element->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* scroller = qobject_cast<QScrollArea*>(up); scroller && !isFormFrame(scroller)) return scroller;
    return nullptr;
}

}  // namespace

// The on-screen keyboard lies over the bottom of the form's scroll area, as
// a touch keyboard does; the spacer under the form grows by its height while
// it shows, so every row can be scrolled above it.
class InlineEditor::KeyboardHooks : public QObject {
public:
    // The keyboard is the parent of this object, so both filters go with it. With a null scroller
    // the keyboard sits in the spacer's layout and place does nothing.
    KeyboardHooks(QWidget* keyboard, QScrollArea* scroller, std::weak_ptr<InlineEditor> editor)
        : QObject(keyboard), keyboard_(keyboard), scroller_(scroller), editor_(std::move(editor)) {
        keyboard->installEventFilter(this);
        if (scroller) scroller->installEventFilter(this);
    }

    void place() {
        auto* scroller = qobject_cast<QScrollArea*>(scroller_.data());
        if (!keyboard_ || !scroller) return;
        const QRect viewport = scroller->viewport()->geometry();
        const int height = keyboard_->sizeHint().height();
        // QRect::bottom is the last row inside the rectangle, hence the + 1. With a viewport at y
        // 0 that is 600 high and a keyboard of 200, bottom is 599 and the keyboard starts at 400,
        // covering rows 400 to 599.
        keyboard_->setGeometry(viewport.x(), viewport.bottom() + 1 - height, viewport.width(), height);
        keyboard_->raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The keyboard is in no layout while it lies over the scroller, so it has to be placed
        // again whenever the scroller changes size.
        if (watched == scroller_.data() && event->type() == QEvent::Resize) place();
        if (watched != keyboard_ || (event->type() != QEvent::Show && event->type() != QEvent::Hide)) return false;
        const auto editor = editor_.lock();
        if (!editor || !editor->keyboardSpacer_) return false;
        const bool shown = event->type() == QEvent::Show;
        const int height = keyboard_->sizeHint().height();
        // Hiding takes the room away again, so the form doesn't keep an empty strip at its end.
        editor->keyboardSpacer_->setFixedHeight(shown ? height : 0);
        if (!shown) return false;
        place();
        if (editor->editor_ && !editor->activeKey_.empty()) {
            // The spacer's room exists once the panel has laid it out.
            QPointer<QWidget> box = editor->editor_.data();
            QPointer<QScrollArea> scroller = qobject_cast<QScrollArea*>(scroller_.data());
            QMetaObject::invokeMethod(
                keyboard_,
                [box, scroller, height] {
                    // The vertical margin keeps the box clear of the part the keyboard covers: a
                    // keyboard of 200 asks for 208 pixels around the box. Both pointers are tested
                    // because the form may be gone by the time the queued call runs.
                    if (box && scroller) scroller->ensureWidgetVisible(box, 0, height + 8);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> keyboard_;
    // Held as a widget: its events arrive while it is being destroyed too.
    QPointer<QWidget> scroller_;
    std::weak_ptr<InlineEditor> editor_;
};

InlineEditor::InlineEditor(InlineEditorContext context) : context_(std::move(context)) {}

InlineEditor::~InlineEditor() = default;

void InlineEditor::forgetBox() {
    // Only the pointer is dropped and activeKey_ stays. The next commit finds a key without a box,
    // clears it and reports success, so begin can go on and make a new box.
    editor_ = nullptr;
}

void InlineEditor::close() {
    // The cell is looked up first because the lookup needs activeKey_, which is cleared on the
    // next line.
    const CellEntry* cell = context_.view.cell(activeKey_, context_.model.record().id);
    activeKey_.clear();
    if (editor_) {
        // Moving the focus and hiding the box both raise FocusOut, which must not start another
        // commit. The focus moves before the box is hidden, since Qt passes on the focus of a
        // widget that is hidden while it has it.
        suppressEvents_ = true;
        // Closed from its own keys: the focus goes back to the cell, not
        // to whatever follows the box.
        if (editor_->window()->focusWidget() == editor_ && cell && cell->button)
            cell->button->setFocus(Qt::OtherFocusReason);
        editor_->setVisible(false);
        suppressEvents_ = false;
    }
    // activeKey_ is already empty here, so a commit made from within the callback returns true at
    // once.
    if (context_.closed) context_.closed();
    keyboard(false);
}

void InlineEditor::typed(const QString& text) {
    // The record takes the text on each change, before commit validates it, which is why cancel
    // has to write the old value back.
    if (suppressEvents_ || activeKey_.empty() || !editor_) return;
    QLineEdit* box = editor_;
    // A cut at the length limit never leaves half of a character.
    const std::u16string whole = withoutLoneSurrogates(toU16(text));
    const std::string refusal = activeKey_ == "notes" ? notesTypingRefusal(whole) : std::string();
    // A shorter whole means that half of a surrogate pair was dropped: "abc" plus one half is 4
    // units in text and 3 in whole, so the box is set to "abc".
    if (!refusal.empty() || whole.size() != static_cast<std::size_t>(text.size())) {
        const int cursor = box->cursorPosition();
        // setText raises textChanged and moves the cursor to the end. The flag stops the nested
        // call, and the cursor is put back, limited to the new length: position 4 in a text of 3
        // becomes 3.
        suppressEvents_ = true;
        box->setText(refusal.empty() ? fromU16(whole) : accepted_);
        box->setCursorPosition(std::min(cursor, static_cast<int>(box->text().size())));
        suppressEvents_ = false;
        if (!refusal.empty()) {
            context_.view.setStatusLine(toQString(refusal));
            // The model needs no write here, as it still holds the text from before the refused
            // change.
            return;
        }
    }
    accepted_ = box->text();
    context_.model.setText(activeKey_, toUtf8(accepted_));
    // An earlier refusal by commit may have left the box red and described as refused; an accepted
    // change clears both.
    colour(*box, editingText, editingBorder);
    if (!box->accessibleDescription().isEmpty()) box->setAccessibleDescription(QString());
    if (context_.changed) context_.changed();
}

void InlineEditor::begin(const std::string& key) {
    WorkspaceModel& model = context_.model;
    FormCanvas* canvas = context_.view.canvas();
    if (!model.isEditing() || !canvas) return;
    // A refused value keeps the old cell open and the new one is not started.
    if (!commit()) return;
    // Looked up after commit, because closing the old cell runs a callback and an entry found
    // before it could be out of date.
    const CellEntry* found = context_.view.cell(key, model.record().id);
    if (!found) return;
    // The box is made once and reused for later cells. QPointer turns null when the form deletes
    // it, and then a new one is made here.
    if (!editor_) {
        auto* box = new QLineEdit;
        box->setFrame(false);
        box->setMinimumSize(0, 0);
        box->setAttribute(Qt::WA_MacShowFocusRect, false);
        new CellHooks(box, weak_from_this());
        editor_ = box;
    }
    QLineEdit* editor = editor_;
    // activeKey_ changes before the text does, so without the flag filling the box would be taken
    // for typing in the new cell.
    suppressEvents_ = true;
    activeKey_ = key;
    // Both values are kept for cancel. The basis is needed because a change to "effective" can
    // change "effective_basis" with it.
    previousValue_ = recordText(model.record(), key);
    previousBasis_ = inspectionFieldText(model.record(), "effective_basis");
    // The limit is set before the text, so a longer value is cut by the box. accepted_ is
    // therefore read back from the box and not taken from previousValue_.
    editor->setMaxLength(fieldMaxLength(key));
    editor->setText(toQString(previousValue_));
    accepted_ = editor->text();
    // Numbers get a number keypad; only comments and locations get word suggestions.
    editor->setInputMethodHints(isNumericField(key)                       ? Qt::ImhDigitsOnly
                                : key == "notes" || key == "location" ? Qt::ImhNone
                                                                      : Qt::ImhNoPredictiveText);
    canvas->placeOver(editor, found->units, 7);
    colour(*editor, editingText, editingBorder);
    const QString caption = toQString(fieldCaption(key));
    editor->setAccessibleName(caption);
    editor->setAccessibleDescription(QString());
    editor->setToolTip(caption);
    // The box is shown before it asks for the focus, since a hidden widget can't take it.
    editor->setVisible(true);
    suppressEvents_ = false;
    editor->setFocus(Qt::OtherFocusReason);
    editor->deselect();
    editor->setCursorPosition(static_cast<int>(editor->text().size()));

    // Once the form has settled, the cell is focused and in view again.
    const std::weak_ptr<InlineEditor> weak = weak_from_this();
    QMetaObject::invokeMethod(
        editor,
        [weak, key] {
            const auto self = weak.lock();
            // The user may have moved on before this runs; a different activeKey_ means the call
            // belongs to a cell that is no longer open.
            if (!self || self->activeKey_ != key || !self->editor_) return;
            self->editor_->setFocus(Qt::OtherFocusReason);
            bringIntoView(self->editor_);
            self->keyboard(true);
        },
        Qt::QueuedConnection);
    bringIntoView(editor);
    keyboard(true);
}

bool InlineEditor::commit() {
    // True means the caller may go on, so having nothing open counts as success.
    if (activeKey_.empty() || suppressEvents_) return true;
    if (!editor_) {
        activeKey_.clear();
        return true;
    }
    WorkspaceModel& model = context_.model;
    try {
        // Copied because close clears activeKey_.
        const std::string key = activeKey_;
        std::string text = toUtf8(editor_->text());
        const std::string reason = validateFieldValue(model.record(), key, text);
        if (!reason.empty()) {
            context_.view.setStatusLine(toQString(refusalLine(key, reason)));
            colour(*editor_, refusedColour, refusedColour);
            editor_->setAccessibleDescription(toQString(refusedBoxDescription(fieldCaption(key), reason)));
            // The box keeps the refused text for correction, and false stops begin and move from
            // leaving the cell.
            return false;
        }
        // Normalized only at the end, so the text isn't rearranged under the user's cursor while
        // typing.
        if (key == "notes") text = wideToUtf8(normalizeNotes(toU16(editor_->text())));
        model.setText(key, text);
        if (key == "effective") {
            // previousValue_ is the value from when the cell was opened. The record can't supply
            // it, as typed has already overwritten it there.
            if (const std::optional<std::string> basis = effectiveBasisAfter(model.record(), previousValue_, text))
                model.setText("effective_basis", *basis);
        }
        // Closing comes after the last setText, so the closed callback sees the finished record.
        close();
        // A message the model has set is left standing; otherwise an earlier refusal is wiped.
        if (model.status().empty()) context_.view.setStatusLine(QString());
        return true;
    } catch (const std::exception& error) {
        // An exception may have left the flag set, and the box would then ignore typing and
        // commits.
        suppressEvents_ = false;
        context_.view.setStatusLine(toQString(error.what()));
        return false;
    }
}

void InlineEditor::cancel() {
    if (activeKey_.empty()) return;
    // Restores what typed has been overwriting since begin, and does so before close clears the
    // key.
    context_.model.setText(activeKey_, previousValue_);
    if (activeKey_ == "effective") context_.model.setText("effective_basis", previousBasis_);
    close();
    context_.view.setStatusLine(QString());
}

void InlineEditor::move(bool backwards) {
    // The key is copied before commit empties activeKey_, as the search for the neighbour starts
    // from it. When there is no next cell, the current one is simply closed.
    const std::string key = activeKey_;
    if (!commit()) return;
    const std::vector<std::string> keys = context_.view.inlineKeys(context_.model.record().id);
    if (const std::optional<std::string> next = nextTextCell(keys, key, backwards)) begin(*next);
}

void InlineEditor::keyboard(bool show) {
    // Without the on-screen keyboard setting the device types on its own keyboard.
    if (!context_.virtualKeyboardEnabled || !context_.virtualKeyboardEnabled()) {
        // The setting is asked on each call, so a keyboard made earlier is hidden once the setting
        // is off.
        if (inputPane_) inputPane_->hide();
        return;
    }
    if (!inputPane_) {
        FormCanvas* canvas = context_.view.canvas();
        QWidget* host = canvas ? context_.view.panel() : nullptr;
        auto* box = host ? qobject_cast<QBoxLayout*>(host->layout()) : nullptr;
        // Without a form or a box layout nothing is built, and a later call tries again.
        if (!box) return;
        if (!keyboardSpacer_) {
            keyboardSpacer_ = stackPanel(0);
            keyboardSpacer_->setAccessibleName(QStringLiteral("Keyboard space"));
            keyboardSpacer_->setFixedHeight(0);
            box->addWidget(keyboardSpacer_);
        }
        auto* keys = new VirtualKeyboard(context_.programFolder / "keyboard-dismiss.svg");
        QScrollArea* scroller = scrollerOf(canvas);
        if (scroller) {
            // As a child of the scroller and not of the form, the keyboard stays put while the
            // form scrolls beneath it. It then no longer dies with the form, so the connection
            // below deletes it when the spacer goes.
            keys->root()->setParent(scroller);
            keys->root()->hide();
        } else {
            append(keyboardSpacer_, keys->root());
        }
        // The keyboard goes with the form it types into.
        QObject::connect(keyboardSpacer_, &QObject::destroyed, keys->root(), &QObject::deleteLater);
        // Installed before the first showFor, so that the first Show event already sizes the
        // spacer and places the keyboard.
        new KeyboardHooks(keys->root(), scroller, weak_from_this());
        keys->watch(canvas);
        inputPane_ = keys;
    }
    if (show) {
        if (editor_ && !activeKey_.empty()) inputPane_->showFor(editor_);
    } else {
        inputPane_->hide();
    }
}

}  // namespace pole::ui
