/*
 * Runs the decay calculator dialog, whose screens are drawn anew from the session's state. A
 * button press makes its call, mostly on the session, and then render empties both panels and
 * builds the screen of the current step. Since the buttons are replaced each time, the focus is
 * carried over by object name. The panels exist from construction and move into the dialog when
 * dialog() is first called. A successful commit closes the dialog; closing it otherwise dismisses
 * the session.
 */
#include "Calculator/ui/DecayCalculator.h"

#include "Calculator/CrossSection.h"
#include "Calculator/ui/CrossSectionPreview.h"
#include "UI/WidgetRules.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/KeyboardKeys.h"
#include "UI/ui/Widgets.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>
#include <system_error>
#include <utility>

namespace pole::ui {

namespace {

using decay::Kind;
using decay::Session;

constexpr const char* statusColour = "#AA2300";

QString styleOf(DecayCalculator::Color color) {
    // Padding 8 above and below, 6 at the sides; green and blue hold their
    // colour while hovered and pressed.
    const QString padding = QStringLiteral("padding: 8px 6px;");
    if (color == DecayCalculator::Color::Plain) return QStringLiteral("QPushButton { %1 }").arg(padding);
    // The colours are set for enabled buttons only, so a disabled one does not look ready to
    // press.
    const char* background = color == DecayCalculator::Color::Green ? "#107C41" : "#0067C0";
    return QStringLiteral("QPushButton { %1 }"
                          "QPushButton:enabled, QPushButton:enabled:hover, QPushButton:enabled:pressed"
                          " { background-color: %2; color: #FFFFFF; border: none; border-radius: 4px; }")
        .arg(padding, QLatin1String(background));
}

// Widgets added to a shown panel would appear only later, from the event
// loop; shown now, they count in the size the dialog takes at once.
void showChildren(QWidget* panel) {
    QLayout* layout = panel->layout();
    for (int index = 0; index < layout->count(); ++index)
        if (QWidget* widget = layout->itemAt(index)->widget()) widget->show();
}

QString text(const std::string& utf8) { return toQString(utf8); }

// How far a step lies from the summary: a press that goes deeper opens a
// screen, one that goes back returns to the screen that opened it.
int depthOf(std::int32_t step) {
    // The value list and the keypad share a depth, as both are opened for a dimension. Any other
    // step gives -1, and press then leaves the focus alone.
    switch (step) {
    case Session::Summary: return 0;
    case Session::Types: return 1;
    case Session::Editor: return 2;
    case Session::Values:
    case Session::Keypad: return 3;
    default: return -1;
    }
}

// One of a row of choices: the chosen one is checked, for assistive
// technology, and framed and bold besides its colour.
QPushButton* choiceOf(QPushButton* button, bool chosen) {
    // A click toggles a checkable button by itself, but the redraw after the press sets the mark
    // from the session again.
    button->setCheckable(true);
    button->setChecked(chosen);
    button->setStyleSheet(button->styleSheet() +
                          QStringLiteral("QPushButton:checked { border: 3px solid #0F1419; font-weight: bold; }"));
    return button;
}

}  // namespace

DecayCalculator::DecayCalculator(QWidget* owner, std::filesystem::path bulletinPath, std::int32_t original,
                                 decay::Reference reference, CommitCallback onCommit,
                                 std::shared_ptr<platform::DocumentOpener> opener)
    : owner_(owner),
      bulletinPath_(std::move(bulletinPath)),
      session_(original, std::move(reference)),
      onCommit_(std::move(onCommit)),
      opener_(std::move(opener)),
      receiver_(std::make_unique<QObject>()) {
    // The panels have no dialog yet; until dialog() takes them in, the destructor has to delete
    // them.
    contentPanel_ = stackPanel(10);
    actionPanel_ = stackPanel(8);
}

DecayCalculator::~DecayCalculator() {
    if (dialogBox_) {
        dialogBox_->hide();
    } else {
        // Never placed in a dialog (or gone with it, when its window went first).
        delete contentPanel_.data();
        delete actionPanel_.data();
    }
}

ContentDialog& DecayCalculator::dialog() {
    // Later calls return the same dialog as it stands, without drawing it again.
    if (dialogBox_) return *dialogBox_;
    dialogBox_ = ScopedDialog(owner_.data());
    ContentDialog* box = dialogBox_;
    box->setTitle(QStringLiteral("Circumference Calculator"));
    box->setCloseButtonText(QStringLiteral("Dismiss"));

    auto* panels = stackPanel(8);
    append(panels, contentPanel_);
    append(panels, actionPanel_);
    panels->layout()->setSizeConstraint(QLayout::SetMinAndMaxSize);
    auto* scroller = new QScrollArea;
    scroller_ = scroller;
    // The panels follow the scroller's width, so wrapped texts break at it and no sideways
    // scrolling is needed.
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidget(panels);
    box->setContent(scroller);
    if (owner_) {
        // A window of 400 x 800 allows a dialog of at most 376 x 788.
        const QSize window = owner_->size();
        box->setMinimumWidth(0);
        box->setMaximumWidth(std::max(window.width() - 24, 200));
        box->setMaximumHeight(std::max(window.height() - 12, 0));
    }

    // Esc and closing the window count as "Dismiss"; a commit closes it too.
    QObject::connect(box, &QDialog::finished, receiver_.get(), [this] {
        // The connection hangs on receiver_, which ends with the calculator, so this handler
        // cannot run on a destroyed object.
        if (!committed_) session_.dismiss();
    });
    render();
    // Once shown, its contents have their real sizes: fit again.
    QTimer::singleShot(0, receiver_.get(), [this] { fitToContent(); });
    return *box;
}

// Adds the line to the content panel at once, so the order of calls is the order on the screen.
// The label is returned for further styling.
QLabel* DecayCalculator::label(const QString& value, int fontSize) {
    auto* line = wrappedText(value);
    QFont font = line->font();
    font.setPixelSize(fontSize);
    line->setFont(font);
    append(contentPanel_, line);
    return line;
}

// The button is returned without a place in any panel; the caller has to add it to one.
QPushButton* DecayCalculator::button(const QString& caption, std::function<void()> action, Color color,
                                     bool enabled) {
    auto* button = new QPushButton(caption);
    button->setAccessibleName(caption);
    // Which control it is, whatever it shows: the focus finds it again on
    // the screen drawn next.
    button->setObjectName(caption);
    // Push buttons in a dialog are auto-default, and Enter could then press one that the user did
    // not choose.
    button->setAutoDefault(false);
    button->setMinimumHeight(formControlMinimumHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet(styleOf(color));
    button->setEnabled(enabled);
    // The name is read at the press, not now, because dimension() renames its button after it was
    // made.
    QObject::connect(button, &QPushButton::clicked, receiver_.get(), [this, button, action = std::move(action)] {
        press(button->objectName(), action);
    });
    return button;
}

// Depth and focus are noted before the action: afterwards the step may have changed, and render
// has replaced the buttons.
void DecayCalculator::press(const QString& pressed, const std::function<void()>& action) {
    const int from = depthOf(session_.step());
    // A key typed on the keypad leaves the focus where it was.
    QString kept = focusedKey();
    if (kept.isEmpty()) kept = pressed;
    action();
    render();
    const int to = depthOf(session_.step());
    // A commit may have closed the dialog, and a step without a depth has no screen; there is
    // nothing to focus then.
    if (to < 0 || !dialogBox_ || !dialogBox_->isVisible()) return;
    if (to > from) {
        // openers_[d] names the control that led from depth d to a deeper screen. "Add Area" on
        // the summary, depth 0, is kept in openers_[0]; the resize also drops deeper names left
        // from an earlier way down.
        openers_.resize(static_cast<std::size_t>(from) + 1);
        openers_.back() = kept;
        focusFirstControl(*scroller_->widget());
    } else {
        // Going back to depth 1 looks for openers_[1]. At an equal depth, or without such an
        // entry, the new button with the kept name takes the focus.
        focusKey(to < from && static_cast<std::size_t>(to) < openers_.size() ? openers_[static_cast<std::size_t>(to)]
                                                                              : kept);
    }
}

QString DecayCalculator::focusedKey() const {
    QWidget* focused = QApplication::focusWidget();
    // A focus outside the scroller, such as on the dialog's own close button, counts as none;
    // press then uses the pressed button's name.
    if (!scroller_ || !focused || !scroller_->widget()->isAncestorOf(focused)) return {};
    return focused->objectName();
}

void DecayCalculator::focusKey(const QString& key) {
    QWidget& panel = *scroller_->widget();
    // The new screen may lack a control of that name; its first control then takes the focus, so
    // that the keyboard still has a starting point.
    if (QWidget* control = key.isEmpty() ? nullptr : objectNamedControl(panel, key)) {
        control->setFocus(Qt::TabFocusReason);
    } else {
        focusFirstControl(panel);
    }
}

QPushButton* DecayCalculator::back() {
    return button(QStringLiteral("BACK"), [this] { session_.back(); }, Color::Plain, true);
}

QPushButton* DecayCalculator::dimension(std::int32_t index) {
    const auto& pending = session_.pending();
    const std::int32_t value = index == 0 ? pending.first : pending.second;
    auto* button = this->button(text(decay::dimensionText(pending.kind, index, value)),
                                [this, index] { session_.selectDimension(index); }, Color::Plain, true);
    // The caption of the dimension serves as the name because the shown value changes with a
    // choice; a name made from the value would not be found on return.
    button->setObjectName(text(decay::dimensionCaption(pending.kind, index)));
    return button;
}

QWidget* DecayCalculator::buttonRow(const std::vector<QPushButton*>& buttons) {
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    // Equal stretch gives the buttons equal shares of the width, so a row with a single button
    // fills it all.
    for (int column = 0; column < static_cast<int>(buttons.size()); ++column) {
        grid->addWidget(buttons[static_cast<std::size_t>(column)], 0, column);
        grid->setColumnStretch(column, 1);
    }
    return row;
}

void DecayCalculator::preview(const decay::Input& input) {
    QLabel* north = label(QStringLiteral("N"), 14);
    north->setAlignment(Qt::AlignHCenter);
    auto* canvas = new CrossSectionPreview(decay::crossSectionGeometry(input));
    canvas->setAccessibleName(QStringLiteral("Pole cross-section"));
    contentPanel_->layout()->addWidget(canvas);
    contentPanel_->layout()->setAlignment(canvas, Qt::AlignHCenter);
}

// May run at any time, as it takes nothing from the former screen. The status goes in first and so
// stands above the content of whichever step is shown.
void DecayCalculator::render() {
    clearPanel(contentPanel_);
    clearPanel(actionPanel_);
    if (!session_.status().empty()) {
        QLabel* status = label(text(session_.status()), 14);
        status->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(statusColour)));
    }
    switch (session_.step()) {
    case Session::Summary: summary(); break;
    case Session::Types: types(); break;
    case Session::Editor: editor(); break;
    case Session::Values: values(); break;
    case Session::Keypad: keypad(); break;
    default: break;
    }
    showChildren(contentPanel_);
    showChildren(actionPanel_);
    fitToContent();
    // Without this a new screen would open at the former one's scroll position, perhaps with its
    // status out of sight.
    if (scroller_) scroller_->verticalScrollBar()->setValue(0);
}

void DecayCalculator::summary() {
    label(QStringLiteral("Original circumference: %1 in").arg(session_.input().original), 16);
    label(QStringLiteral("Eff Circ %1").arg(session_.effectiveShown()), 20);
    append(contentPanel_, button(QStringLiteral("Add Area"), [this] { session_.addArea(); }, Color::Blue,
                                 session_.canAddArea()));
    // Draws all accepted areas together, while the editor draws only the pending one.
    preview(session_.input());
    append(actionPanel_, button(QStringLiteral("Commit"), [this] { commit(); }, Color::Green, session_.complete()));
    append(actionPanel_, button(QStringLiteral("Advanced"), [this] { openBulletin(); }, Color::Plain, true));
}

void DecayCalculator::types() {
    // The session is asked anew at each drawing which kinds are allowed; the others stay visible
    // but disabled.
    const auto kindButton = [this](const char* caption, Kind kind) {
        const auto k = static_cast<std::int32_t>(kind);
        return button(QString::fromLatin1(caption), [this, k] { session_.chooseKind(k); }, Color::Plain,
                      session_.canChooseKind(k));
    };
    append(contentPanel_, buttonRow({kindButton("SHELL ROT", Kind::ShellRot), kindButton("EXT DP", Kind::ExteriorPocket)}));
    append(contentPanel_,
           buttonRow({kindButton("ENCL DP", Kind::EnclosedPocket), kindButton("HEART ROT", Kind::HeartRot)}));
    append(actionPanel_, back());
}

void DecayCalculator::editor() {
    const auto& pending = session_.pending();
    if (session_.hasCoverage()) {
        label(QStringLiteral("Coverage"), 14);
        std::vector<QPushButton*> row;
        // The caption is also the object name, so after a press on "Half" the redrawn "Half"
        // button gets the focus back.
        for (const auto& [caption, coverage] : {std::pair{"Full", 4}, std::pair{"Half", 2}, std::pair{"Quarter", 1}})
            row.push_back(choiceOf(button(QString::fromLatin1(caption), [this, coverage] { session_.setCoverage(coverage); },
                                          pending.coverage == coverage ? Color::Blue : Color::Plain, true),
                                   pending.coverage == coverage));
        append(contentPanel_, buttonRow(row));
    }
    if (session_.hasSide()) {
        label(QStringLiteral("Side (North is up)"), 14);
        std::vector<QPushButton*> row;
        for (const char side : {'N', 'S', 'E', 'W'})
            row.push_back(choiceOf(button(QString(QChar::fromLatin1(side)), [this, side] { session_.setSide(side); },
                                          pending.side == side ? Color::Blue : Color::Plain, true),
                                   pending.side == side));
        append(contentPanel_, buttonRow(row));
    }
    if (session_.hasSecondDimension())
        append(contentPanel_, buttonRow({dimension(0), dimension(1)}));
    else
        append(contentPanel_, dimension(0));
    // A temporary input with just the pending area: the picture shows it before ACCEPT, without
    // touching the session's own list.
    preview(decay::Input{session_.input().original, false, {pending}});
    append(actionPanel_,
           buttonRow({back(), button(QStringLiteral("ACCEPT"), [this] { session_.acceptArea(); }, Color::Green, true)}));
}

void DecayCalculator::values() {
    const auto& pending = session_.pending();
    const std::int32_t index = session_.dimensionIndex();
    label(text(decay::dimensionCaption(pending.kind, index)), 14);
    // The offer is narrowed to pairs that exist with the other dimension; while that one is still
    // 0, it does not narrow anything.
    const std::int32_t other = index == 0 ? pending.second : pending.first;
    const auto offered = decay::tableValues(session_.input().original, pending.kind, index, other, session_.reference());
    if (offered.empty()) label(QStringLiteral("No table values available for this circumference and dimension."), 14);
    // Seven pocket values make rows of 3, 3 and 1; heart rot values get a row each.
    const std::size_t perRow = pending.kind == static_cast<std::int32_t>(Kind::HeartRot) ? 1 : 3;
    std::vector<QPushButton*> row;
    for (const std::int32_t value : offered) {
        row.push_back(button(text(decay::valueText(pending.kind, value)), [this, value] { session_.chooseValue(value); },
                             Color::Blue, true));
        if (row.size() == perRow) {
            append(contentPanel_, buttonRow(row));
            row.clear();
        }
    }
    // The loop adds only full rows, so a shorter last one would be lost without this.
    if (!row.empty()) append(contentPanel_, buttonRow(row));
    append(actionPanel_, back());
}

void DecayCalculator::keypad() {
    label(session_.entry().empty() ? QStringLiteral("Enter inches") : text(session_.entry()), 26);
    // The keyboard's digits, point and Backspace type on the keys, as on
    // every keypad.
    std::map<int, QPushButton*> typed;
    // Makes the button and files it under its Qt key code: '7' becomes Qt::Key_0 + 7, which is
    // Qt::Key_7. It writes to typed by reference, so it must not be called once the map has been
    // moved away.
    const auto key = [this, &typed](char character) {
        QPushButton* made = button(QString(QChar::fromLatin1(character)),
                                   [this, character] { session_.enterKey(character); }, Color::Plain, true);
        typed[character == '.' ? Qt::Key_Period : Qt::Key_0 + (character - '0')] = made;
        return made;
    };
    for (const char* keys : {"789", "456", "123"}) append(contentPanel_, buttonRow({key(keys[0]), key(keys[1]), key(keys[2])}));
    QPushButton* clear = button(QStringLiteral("Clear"), [this] { session_.clearEntry(); }, Color::Plain, true);
    append(contentPanel_, buttonRow({key('0'), key('.'), clear}));
    // A comma types the point, for keyboards whose decimal key is a comma. The point's button must
    // exist by now, or this would store null.
    typed[Qt::Key_Comma] = typed[Qt::Key_Period];
    // Both keys empty the whole entry, as Clear does, rather than take off its last character.
    typed[Qt::Key_Backspace] = typed[Qt::Key_Delete] = clear;
    // Goes with the keys when the screen is drawn again.
    if (dialogBox_) dialogBox_->installEventFilter(new KeyboardKeys(clear, std::move(typed)));
    append(actionPanel_,
           buttonRow({back(), button(QStringLiteral("ACCEPT"), [this] { session_.acceptEntry(); }, Color::Green, true)}));
}

void DecayCalculator::commit() {
    // Takes the input and its evaluation from the session together, and asks for the diagram to be
    // drawn again.
    const DecayPlan plan{session_.input(), session_.evaluation(), true};
    try {
        // A missing callback counts as a failed save, like one that returns false. The session
        // keeps its areas in either case, so the user can commit again.
        if (onCommit_ && onCommit_(plan)) {
            // Must be set before reject(), which emits finished at once; that handler would
            // otherwise dismiss the committed session.
            committed_ = true;
            session_.setStatus({});
            if (dialogBox_) dialogBox_->reject();
            return;
        }
        session_.setStatus("Unable to save. Existing record retained; see application status.");
    } catch (const std::exception& error) {
        // The exception ends here, since it must not pass through Qt's event handling. The render
        // that follows in press shows the text.
        session_.setStatus(std::string("Unable to save: ") + error.what());
    }
}

bool openReferenceDocument(platform::DocumentOpener* opener, const std::filesystem::path& document) {
    try {
        platform::requireReadableFile(document);
        // A missing opener gives false, like a system error on the way. Other exceptions go on to
        // the caller.
        return opener && opener->open(document);
    } catch (const std::system_error&) {
        return false;
    }
}

void DecayCalculator::openBulletin() {
    if (openReferenceDocument(opener_.get(), bulletinPath_))
        session_.setStatus({});
    else
        session_.setStatus("PDF could not be opened. Check the local file and default PDF viewer.");
}

void DecayCalculator::fitToContent() {
    // render calls this too, so it must do nothing while there is no dialog or after the owner
    // window is gone.
    if (!dialogBox_ || !owner_ || !scroller_) return;
    const QSize window = owner_->size();
    const int width = std::max(window.width() - 32, 200);
    // The scroller grows with its panels up to its limit, then scrolls.
    QWidget* panels = scroller_->widget();
    // Widgets were just added or removed; without this the size hint below could still be that of
    // the former screen.
    panels->layout()->activate();
    // In a window 800 high the limit is 580: contents of 300 get a scroller of at least 300, and
    // contents of 900 get 580 and scroll.
    const int limit = std::max(window.height() - 220, 80);
    scroller_->setMaximumHeight(limit);
    scroller_->setMinimumHeight(std::min(panels->sizeHint().height(), limit));
    // Its width is the window's, not its content's hint (wrapped texts hint
    // narrow): a presenter that sizes dialogs by their hint keeps it too.
    dialogBox_->setMinimumWidth(std::min(width, dialogBox_->maximumWidth()));
    // Makes the dialog's layout take in the scroller's new minimum height before its hint is read
    // for the resize.
    dialogBox_->layout()->activate();
    dialogBox_->resize(width, std::min(dialogBox_->sizeHint().height(), dialogBox_->maximumHeight()));
}

}  // namespace pole::ui
