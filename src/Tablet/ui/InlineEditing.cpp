/*
 * Lets the open record's cells be typed in place, with one text box that is laid over the chosen
 * cell and reused for the next. beginCell() fills and places it, CellHooks writes accepted typing
 * to the record and starts the draft timer, and commitActiveCell() or cancelCell() ends the edit.
 * An empty activeKey means no cell is open, and suppressEditorEvents mutes the hooks while the
 * code itself changes the box. keyboard() builds the on-screen keyboard when it is first needed,
 * and KeyboardHooks keeps it placed and makes room for it.
 */
#include "Configuration/DeviceSettings.h"
#include "Configuration/Text.h"
#include "Records/FieldRules.h"
#include "Tablet/FieldEditing.h"
#include "Tablet/FieldKeys.h"
#include "Tablet/ui/FormCanvas.h"
#include "Tablet/ui/NativeTabletWorkspace.h"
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

using State = NativeTabletWorkspace::State;

const QColor editingText(0, 0, 0);
const QColor editingBorder(0, 103, 192);
const QColor refusedColour(190, 0, 0);

void colour(QLineEdit& box, const QColor& text, const QColor& border) {
    const QString sheet = QStringLiteral("QLineEdit { background: white; color: %1; border: none;"
                                         " border-left: 1px solid %2; padding: 0 1px; margin: 0; }")
                              .arg(text.name(), border.name());
    // Each typed character asks again; a style sheet is slow to apply.
    if (box.styleSheet() != sheet) box.setStyleSheet(sheet);
}

void setStatusLine(State& state, const QString& text) {
    if (!state.statusText) return;
    state.statusText->setText(text);
    // A changing label carries its text for assistive technology.
    state.statusText->setAccessibleDescription(text);
}

// Both string types count UTF-16 units, so changed() can compare their sizes directly.
std::u16string toU16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

QString fromU16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Scrolls the nearest enclosing scroll area and leaves those further out alone.
void bringIntoView(QWidget* element) {
    for (QWidget* up = element->parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroller = qobject_cast<QScrollArea*>(up)) {
            scroller->ensureWidgetVisible(element);
            return;
        }
    }
}

// The typed cell's keys, focus and text changes. Lives with the text box.
class CellHooks : public QObject {
public:
    CellHooks(QLineEdit* box, std::weak_ptr<State> state) : QObject(box), box_(box), state_(std::move(state)) {
        // beginCell() finds the hooks in the box's children by this name.
        setObjectName(QStringLiteral("cellHooks"));
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { changed(text); });
    }
    // The text the notes rules last let through.
    QString accepted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const auto state = state_.lock();
        if (!state) return false;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Escape:
                state->cancelCell();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // The key is consumed even when the value is refused and the cell stays open.
                state->commitActiveCell();
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                // Shift with Tab can arrive as Backtab or as Tab with the modifier; both go
                // backwards.
                state->moveCell(key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier));
                return true;
            default:
                return false;
            }
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // Escape and Enter belong to the cell, not to the window's shortcuts.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                // An accepted override makes Qt deliver the key as an ordinary key press, which
                // the switch above then handles.
                event->accept();
                return true;
            }
        }
        // Focus that leaves the window with it (a dialog, another program)
        // stays with the cell.
        if (event->type() == QEvent::FocusOut && !state->suppressEditorEvents) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) state->commitActiveCell();
        }
        return false;
    }

private:
    void changed(const QString& text) {
        const auto state = state_.lock();
        // Text set by code is not typing and must not reach the record.
        if (!state || state->suppressEditorEvents || state->activeKey.empty()) return;
        // A cut at the length limit never leaves half of a character.
        const std::u16string whole = withoutLoneSurrogates(toU16(text));
        const std::string refusal = state->activeKey == "notes" ? notesTypingRefusal(whole) : std::string();
        // A smaller size means that half of a surrogate pair was dropped: a limit of 20 units that
        // cuts through an emoji leaves 20 units typed and 19 whole.
        if (!refusal.empty() || whole.size() != static_cast<std::size_t>(text.size())) {
            const int cursor = box_->cursorPosition();
            // setText() emits textChanged, which would come back into this method without the
            // guard.
            state->suppressEditorEvents = true;
            box_->setText(refusal.empty() ? fromU16(whole) : accepted);
            // setText() puts the cursor at the end, so the earlier position is restored, held
            // within a text that may now be shorter.
            box_->setCursorPosition(std::min(cursor, static_cast<int>(box_->text().size())));
            state->suppressEditorEvents = false;
            if (!refusal.empty()) {
                setStatusLine(*state, toQString(refusal));
                return;
            }
        }
        accepted = box_->text();
        // The record follows the typing before any validation, which is why cancelCell() needs the
        // value saved at opening.
        setRecordText(state->model.record(), state->activeKey, toUtf8(accepted));
        // Takes away the red left by a refused commit.
        colour(*box_, editingText, editingBorder);
        state->draftTimer.start();
    }

    QLineEdit* box_;
    std::weak_ptr<State> state_;
};

QScrollArea* scrollerOf(QWidget* element) {
    for (QWidget* up = element ? element->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* scroller = qobject_cast<QScrollArea*>(up)) return scroller;
    return nullptr;
}

// The on-screen keyboard lies over the bottom of the form's scroll area, as
// a touch keyboard does; the spacer under the form grows by its height while
// it shows, so every row can be scrolled above it.
class KeyboardHooks : public QObject {
public:
    KeyboardHooks(QWidget* keyboard, QScrollArea* scroller, std::weak_ptr<State> state)
        : QObject(keyboard), keyboard_(keyboard), scroller_(scroller), state_(std::move(state)) {
        keyboard->installEventFilter(this);
        if (scroller) scroller->installEventFilter(this);
    }

    void place() {
        // While the scroll area is being destroyed it is in the end just a QWidget; the cast then
        // gives null and nothing is placed.
        auto* scroller = qobject_cast<QScrollArea*>(scroller_.data());
        if (!keyboard_ || !scroller) return;
        const QRect viewport = scroller->viewport()->geometry();
        const int height = keyboard_->sizeHint().height();
        // QRect::bottom() is the last row inside, hence the 1. With a viewport from 0, 600 high,
        // and a keyboard of 250, bottom() is 599 and the keyboard starts at 350.
        keyboard_->setGeometry(viewport.x(), viewport.bottom() + 1 - height, viewport.width(), height);
        keyboard_->raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Placing the keyboard does not consume the event, so the scroll area still handles its
        // own resize.
        if (watched == scroller_.data() && event->type() == QEvent::Resize) place();
        if (watched != keyboard_ || (event->type() != QEvent::Show && event->type() != QEvent::Hide)) return false;
        const auto state = state_.lock();
        if (!state || !state->keyboardSpacer) return false;
        const bool shown = event->type() == QEvent::Show;
        const int height = keyboard_->sizeHint().height();
        state->keyboardSpacer->setFixedHeight(shown ? height : 0);
        if (!shown) return false;
        place();
        if (state->editor && !state->activeKey.empty()) {
            // The spacer's room exists once the panel has laid it out.
            QPointer<QWidget> editor = state->editor.data();
            QPointer<QScrollArea> scroller = qobject_cast<QScrollArea*>(scroller_.data());
            QMetaObject::invokeMethod(
                keyboard_,
                [editor, scroller, height] {
                    // The keyboard covers the bottom of the viewport, so the margin is its height
                    // and 8 more: 258 for a keyboard of 250. Without it the cell could count as
                    // visible while lying underneath.
                    if (editor && scroller) scroller->ensureWidgetVisible(editor, 0, height + 8);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> keyboard_;
    // Held as a widget: its events arrive while it is being destroyed too.
    QPointer<QWidget> scroller_;
    std::weak_ptr<State> state_;
};

// Hides the open cell's box and writes the record's draft.
void closeCell(State& state) {
    // Cleared before the box is hidden: hiding can take the focus away, and with no active key a
    // commit asked for then returns at once.
    state.activeKey.clear();
    if (state.editor) {
        state.suppressEditorEvents = true;
        state.editor->setVisible(false);
        state.suppressEditorEvents = false;
    }
    // The draft is written right below, so the pending timer has nothing left to do.
    state.draftTimer.stop();
    state.refreshRecordCells();
    state.saveDraft();
    state.keyboard(false);
}

}  // namespace

void NativeTabletWorkspace::State::beginCell(const std::string& key) {
    if (!model.isEditing() || !formCanvas) return;
    // The cell already open has to be accepted first; when it is refused it stays open and the new
    // one is not begun.
    if (!commitActiveCell()) return;
    const auto found = std::find_if(cells.begin(), cells.end(), [&](const CellEntry& cell) {
        return cell.key == key && cell.recordId == model.record().id && cell.button;
    });
    if (found == cells.end()) return;
    if (!editor) {
        auto* box = new QLineEdit;
        box->setFrame(false);
        box->setMinimumSize(0, 0);
        box->setAttribute(Qt::WA_MacShowFocusRect, false);
        // The box owns the hooks as its child, so they are not deleted separately.
        new CellHooks(box, weak_from_this());
        editor = box;
    }
    // The key is set before the text, so without the guard changed() would take the filled-in
    // value for typing.
    suppressEditorEvents = true;
    activeKey = key;
    previousValue = recordText(model.record(), key);
    // Committing "effective" can change its basis as well, so both are kept for cancelCell().
    previousBasis = inspectionFieldText(model.record(), "effective_basis");
    // The limit is set before the text: the box is reused, and a shorter limit from the last cell
    // would cut the new value.
    editor->setMaxLength(fieldMaxLength(key));
    editor->setText(toQString(previousValue));
    // changed() is muted during the fill, so its fallback text is set by hand. Otherwise the first
    // refused keystroke would bring back text from an earlier cell.
    if (auto* hooks = static_cast<CellHooks*>(editor->findChild<QObject*>(QStringLiteral("cellHooks"),
                                                                           Qt::FindDirectChildrenOnly)))
        hooks->accepted = editor->text();
    // Numbers get a number keypad; only comments and locations get word suggestions.
    editor->setInputMethodHints(isNumericField(key)                       ? Qt::ImhDigitsOnly
                                : key == "notes" || key == "location" ? Qt::ImhNone
                                                                      : Qt::ImhNoPredictiveText);
    formCanvas->placeOver(editor, QRectF(found->x, found->y, found->width, found->height), 7);
    colour(*editor, editingText, editingBorder);
    const QString caption = toQString(fieldCaption(key));
    editor->setAccessibleName(caption);
    editor->setToolTip(caption);
    editor->setVisible(true);
    suppressEditorEvents = false;
    editor->setFocus(Qt::OtherFocusReason);
    // With nothing selected and the cursor at the end, typing adds to the value and does not
    // replace it.
    editor->deselect();
    editor->setCursorPosition(static_cast<int>(editor->text().size()));

    // Once the form has settled, the cell is focused and in view again.
    const std::weak_ptr<State> weak = weak_from_this();
    QMetaObject::invokeMethod(
        editor,
        [weak, key] {
            const auto state = weak.lock();
            // If another cell was opened or this one closed in the meantime, the queued call must
            // not pull the focus back.
            if (!state || state->activeKey != key || !state->editor) return;
            state->editor->setFocus(Qt::OtherFocusReason);
            bringIntoView(state->editor);
            state->keyboard(true);
        },
        Qt::QueuedConnection);
    bringIntoView(editor);
    keyboard(true);
}

// True means no cell stands in the way, also when none was open; beginCell() and moveCell() go on
// only then. False leaves the cell open with its text.
bool NativeTabletWorkspace::State::commitActiveCell() {
    if (activeKey.empty() || suppressEditorEvents) return true;
    // Without the box there is nothing to validate; what changed() accepted is already in the
    // record.
    if (!editor) {
        activeKey.clear();
        return true;
    }
    try {
        const std::string key = activeKey;
        std::string text = toUtf8(editor->text());
        const std::string reason = validateFieldValue(model.record(), key, text);
        if (!reason.empty()) {
            // The key stays set and the box visible, so the value can be corrected in place.
            setStatusLine(*this, toQString(refusalLine(key, reason)));
            colour(*editor, refusedColour, refusedColour);
            return false;
        }
        // Notes are normalised at commit and not on each keystroke, so the text does not shift
        // under the cursor.
        if (key == "notes") text = wideToUtf8(normalizeNotes(toU16(editor->text())));
        setRecordText(model.record(), key, text);
        // The basis is worked out from the value at opening and the one committed now; without a
        // result it stays as it is.
        if (key == "effective") {
            if (const std::optional<std::string> basis = effectiveBasisAfter(model.record(), previousValue, text))
                model.record().fields["effective_basis"] = *basis;
        }
        closeCell(*this);
        // A status of the model keeps its place on the line; otherwise an earlier refusal is
        // cleared.
        if (model.status().empty()) setStatusLine(*this, QString());
        return true;
    } catch (const std::exception& error) {
        // An exception may have come while the hooks were muted. Left on, the flag would ignore
        // further typing and let commits pass unchecked.
        suppressEditorEvents = false;
        setStatusLine(*this, toQString(error.what()));
        return false;
    }
}

void NativeTabletWorkspace::State::cancelCell() {
    if (activeKey.empty()) return;
    // changed() has already overwritten the record's value, so closing the box alone would not
    // undo the typing.
    setRecordText(model.record(), activeKey, previousValue);
    if (activeKey == "effective") model.record().fields["effective_basis"] = previousBasis;
    closeCell(*this);
    setStatusLine(*this, QString());
}

void NativeTabletWorkspace::State::moveCell(bool backwards) {
    // Copied first, because a successful commit clears activeKey and the search for the neighbour
    // starts from it.
    const std::string key = activeKey;
    if (!commitActiveCell()) return;
    std::vector<std::string> keys;
    for (const CellEntry& cell : cells) {
        if (cell.recordId == model.record().id && cell.button && isInlineField(cell.key)) keys.push_back(cell.key);
    }
    // Without a next cell the committed one simply stays closed.
    if (const std::optional<std::string> next = nextTextCell(keys, key, backwards)) beginCell(*next);
}

void NativeTabletWorkspace::State::keyboard(bool show) {
    // Without the on-screen keyboard setting the device types on its own keyboard.
    if (!context.settings.virtualKeyboardEnabled) {
        if (inputPane) inputPane->hide();
        return;
    }
    if (!inputPane) {
        QWidget* host = formCanvas ? formCanvas->parentWidget() : nullptr;
        auto* box = host ? qobject_cast<QBoxLayout*>(host->layout()) : nullptr;
        if (!box) return;
        if (!keyboardSpacer) {
            keyboardSpacer = stackPanel(0);
            keyboardSpacer->setAccessibleName(QStringLiteral("Keyboard space"));
            // Takes no room until KeyboardHooks sees the keyboard shown.
            keyboardSpacer->setFixedHeight(0);
            box->addWidget(keyboardSpacer);
        }
        auto* keys = new VirtualKeyboard(context.programFolder / "keyboard-dismiss.svg");
        QScrollArea* scroller = scrollerOf(formCanvas);
        if (scroller) {
            // A child of the scroll area itself and not of its content, so the keyboard stays put
            // while the form scrolls.
            keys->root()->setParent(scroller);
            keys->root()->hide();
        } else {
            append(keyboardSpacer, keys->root());
        }
        // The keyboard goes with the form it types into.
        QObject::connect(keyboardSpacer, &QObject::destroyed, keys->root(), &QObject::deleteLater);
        // Owned by the keyboard's root widget and deleted with it.
        new KeyboardHooks(keys->root(), scroller, weak_from_this());
        keys->watch(formCanvas);
        inputPane = keys;
    }
    if (show) {
        if (editor && !activeKey.empty()) inputPane->showFor(editor);
    } else {
        inputPane->hide();
    }
}

}  // namespace pole::ui
