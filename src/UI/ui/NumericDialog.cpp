/*
 * Builds a keypad dialog, waits for the presenter to finish with it and returns the accepted text.
 * Keys, warning and Accept share one working state: a key computes a new text, stores it,
 * refreshes the read-out and Accept, and opens the warning when the value is out of range.
 * Keyboard presses are turned into clicks on the same buttons, so they follow the same path. The
 * result stays empty until Accept stores a text, which is how a cancelled dialog is told from a
 * confirmed one, as both close by rejecting.
 */
#include "UI/ui/NumericDialog.h"

#include "UI/WidgetRules.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/KeyboardKeys.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>
#include <system_error>
#include <utility>

namespace pole::ui {
namespace {

constexpr int keypadColumns = 3;
constexpr int keyMinimumWidth = 64;

QPushButton* keypadButton(const QString& caption) {
    auto* button = new QPushButton;
    setCaption(button, caption);
    button->setAutoDefault(false);
    button->setMinimumHeight(formControlMinimumHeight);
    button->setMinimumWidth(keyMinimumWidth);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// Hides itself on "Dismiss" or a tap elsewhere, and then calls `closed`.
class RangeWarning : public QFrame {
public:
    // As a popup it closes on a press outside it, without code here.
    RangeWarning(QWidget* parent, std::function<void()> closed)
        : QFrame(parent, Qt::Popup), closed_(std::move(closed)) {
        setFrameShape(QFrame::StyledPanel);
        setAccessibleName(QStringLiteral("Range warning"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(12);
        layout->addWidget(wrappedText(QStringLiteral("Value out of range")));
        QPushButton* dismiss = keypadButton(QStringLiteral("Dismiss"));
        layout->addWidget(dismiss);
        connect(dismiss, &QPushButton::clicked, this, &QWidget::hide);
    }

    void showAt(QWidget* anchor) {
        // The size must be settled before the centring below uses width(): a 120 wide warning
        // under a 200 wide anchor is shifted by 40.
        adjustSize();
        const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
        move(below.x() + (anchor->width() - width()) / 2, below.y());
        show();
    }

protected:
    // Dismiss and an outside press both end in a hide, so the callback hangs here and not on the
    // button.
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        if (closed_) closed_();
    }

private:
    std::function<void()> closed_;
};

}  // namespace

QCoro::Task<std::optional<QString>> showNumericDialog(KeypadEntry entry, QWidget* owner, DialogPresenter presenter,
                                                      NoticeCallback notice) {
    // The text typed so far; while only digits were pressed, those digits.
    struct Working {
        KeypadEntry entry;
        std::string text;
        // True while digits still replace the value the dialog opened with; after that they are
        // added to the text.
        bool starting = true;
        // Kept apart from the text, which may be a formatted form of these digits.
        std::string typed;
    };
    // Shared, because the button handlers and this coroutine all use it.
    auto working = std::make_shared<Working>();
    // The text is copied before the entry is moved from; the other order could copy an emptied
    // string.
    working->text = entry.text;
    working->entry = std::move(entry);
    auto result = std::make_shared<std::optional<std::string>>();
    const bool pointInKeypad = working->entry.decimals > 0 && working->entry.point == PointKey::InKeypad;
    const bool pointBelow = working->entry.decimals > 0 && working->entry.point == PointKey::BelowKeys;
    QPointer<ContentDialog> dialog;
    try {
        const ScopedDialog owned(owner);
        dialog = owned;
        dialog->setTitle(working->entry.title);

        QWidget* panel = stackPanel(12);
        if (!working->entry.caption.isEmpty()) append(panel, wrappedText(working->entry.caption));
        auto* readOut = new QLabel;
        readOut->setTextFormat(Qt::PlainText);
        readOut->setAlignment(Qt::AlignHCenter);
        readOut->setObjectName(QStringLiteral("value"));
        QFont big = readOut->font();
        big.setPixelSize(28);
        readOut->setFont(big);
        // As high and as wide when empty as with the longest value: the keys
        // below never move.
        const KeypadEntry& shape = working->entry;
        // Three whole digits and two decimals give 3 + 1 + 2 = 6 characters, the extra one for the
        // point.
        const int longest = shape.wholeDigits + (shape.decimals > 0 ? 1 + shape.decimals : 0);
        readOut->setMinimumSize(readOut->fontMetrics().horizontalAdvance(QString(longest, u'0')),
                                readOut->fontMetrics().height());
        // With the width ignored, a changing text never asks the layout for another width.
        readOut->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        append(panel, readOut);
        auto* keypad = new QWidget;
        auto* grid = new QGridLayout(keypad);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(12);
        for (int column = 0; column < keypadColumns; ++column) grid->setColumnStretch(column, 1);
        append(panel, keypad);
        QPushButton* accept = keypadButton(QStringLiteral("Accept"));
        accept->setStyleSheet(QStringLiteral(
            "QPushButton, QPushButton:hover, QPushButton:pressed { background-color: #147337; color: #FFFFFF;"
            " border: none; border-radius: 4px; }"));
        // Hidden while the value cannot be accepted, but keeping its place.
        QSizePolicy keepPlace = accept->sizePolicy();
        // Without this the layout would close the gap and move the keys each time Accept hides.
        keepPlace.setRetainSizeWhenHidden(true);
        accept->setSizePolicy(keepPlace);
        append(panel, accept);

        auto refresh = [working, readOut, accept] {
            const QString text = toQString(working->text);
            readOut->setText(text);
            // Assistive technology reads a label's name, not its text.
            readOut->setAccessibleName(text.isEmpty() ? QStringLiteral("Value") : QStringLiteral("Value: ") + text);
            accept->setVisible(verdictOf(working->entry, working->text) == KeypadVerdict::Acceptable);
        };
        refresh();
        // Closing the warning empties the value and ends the replacing phase, so the next digit
        // starts a new text by the ordinary path.
        auto* warning = new RangeWarning(dialog, [working, refresh] {
            working->starting = false;
            working->text.clear();
            refresh();
        });
        // After a key: refresh, then warn when the value has gone out of range.
        auto edit = [working, refresh, warning, readOut](std::string text, bool overStart = false) {
            // A digit typed over the start value passes overStart and keeps the phase going for
            // the next one. Any other key ends it, but only if it changed the text.
            if (!overStart && text != working->text) working->starting = false;
            working->text = std::move(text);
            refresh();
            if (verdictOf(working->entry, working->text) == KeypadVerdict::OutOfRange) warning->showAt(readOut);
        };

        std::map<int, QPushButton*> keyboard;
        const QStringList keys = {"7", "8", "9", "4", "5", "6",
                                  "1", "2", "3", "0", pointInKeypad ? "." : "Clear", "Back"};
        for (int i = 0; i < keys.size(); ++i) {
            const QString label = keys[i];
            QPushButton* key = keypadButton(label);
            const GridCell cell = gridCell(i, keypadColumns);
            grid->addWidget(key, cell.row, cell.column);
            // Qt's digit key codes are consecutive, so Key_0 plus 7 is the code for 7.
            if (label.size() == 1 && label[0].isDigit()) keyboard[Qt::Key_0 + label[0].digitValue()] = key;
            QObject::connect(key, &QPushButton::clicked, key, [label, working, edit, dialog] {
                if (label == "Back") {
                    if (dialog) dialog->reject();
                } else if (label == "Clear") {
                    edit({});
                } else if (label == ".") {
                    edit(withPoint(working->entry, working->text));
                } else if (working->starting) {
                    // Pressing 1 and then 2 hands over "1" and then "12", not the 2 added to the
                    // shown text. When nothing comes back the digit is dropped and the earlier
                    // digits stay.
                    const std::string digits = working->typed + label.toLatin1().front();
                    if (auto text = typedOverStart(working->entry, digits)) {
                        working->typed = digits;
                        edit(std::move(*text), true);
                    }
                } else {
                    edit(withDigit(working->entry, working->text, label.toLatin1().front()));
                }
            });
        }

        auto* layout = static_cast<QBoxLayout*>(panel->layout());
        QPushButton* clear = nullptr;
        QPushButton* point = nullptr;
        if (pointInKeypad) {
            clear = keypadButton(QStringLiteral("Clear"));
            // Accept is the last item of the panel, so this index puts Clear right above it.
            layout->insertWidget(layout->count() - 1, clear);
            QObject::connect(clear, &QPushButton::clicked, clear, [edit] { edit({}); });
        } else if (pointBelow) {
            point = keypadButton(QStringLiteral("."));
            layout->insertWidget(layout->indexOf(keypad) + 1, point);
            QObject::connect(point, &QPushButton::clicked, point,
                             [working, edit] { edit(withPoint(working->entry, working->text)); });
        }
        // Read before Accept, which stands below them.
        for (QPushButton* below : {clear, point})
            if (below) below->stackUnder(accept);
        // Finds whichever of the two keys stands in the grid: the point when it belongs there,
        // otherwise Clear. Clear is thus set in each arrangement, while point stays null for a
        // value without decimals.
        for (QPushButton* key : keypad->findChildren<QPushButton*>()) {
            if (key->accessibleName() == "Clear") clear = key;
            if (key->accessibleName() == ".") point = key;
        }
        for (int code : {Qt::Key_Backspace, Qt::Key_Delete}) keyboard[code] = clear;
        // Comma serves as the point too, for keyboards whose number pad types one.
        if (point) keyboard[Qt::Key_Period] = keyboard[Qt::Key_Comma] = point;
        keyboard[Qt::Key_Return] = keyboard[Qt::Key_Enter] = accept;
        // The filter ignores hidden buttons, so it does not act on Enter while Accept is hidden.
        dialog->installEventFilter(new KeyboardKeys(dialog, std::move(keyboard)));

        QObject::connect(accept, &QPushButton::clicked, accept, [working, result, dialog] {
            // The verdict is checked again at the click, so the result can only receive an
            // acceptable text.
            if (verdictOf(working->entry, working->text) != KeypadVerdict::Acceptable) return;
            *result = working->text;
            if (dialog) dialog->reject();
        });
        dialog->setContent(panel);

        // The coroutine may suspend here; the dialog's owner object is a local of this block and
        // lives on until the presenter completes.
        co_await presenter(*dialog);
    } catch (const std::system_error& error) {
        // Only a std::system_error becomes a notice; other exceptions are not caught here.
        if (notice) notice(QStringLiteral("Numeric keypad unavailable: ") + toQString(error.what()));
        co_return std::nullopt;
    }
    // This tests the optional inside the shared pointer, not the text, so an accepted empty text
    // would still be returned.
    if (!*result) co_return std::nullopt;
    co_return toQString(**result);
}

}  // namespace pole::ui
