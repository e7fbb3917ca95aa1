/*
 * Makes the buttons and modal prompts that the designer's screens share. A click passes a gate,
 * the designer alive and not busy, before the screen's handler runs, and a standard exception from
 * that handler ends in the message dialog. The prompts follow one path: styleDialog makes the
 * dialog, its content is built and handed to setDialogContent, the button texts are set and the
 * presenter is awaited. Each prompt keeps the result of hold() in a local, so the designer stays
 * alive while the coroutine is suspended.
 */
#include "Invoice/designer/ui/DesignerControls.h"

#include "Configuration/Text.h"
#include "Invoice/designer/DesignerState.h"
#include "Invoice/designer/ui/DesignerDialog.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/Widgets.h"

#include <QColor>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

namespace pole::ui {
namespace {

// Plain has no fill here and would fall through to red, so action asks only for a non-zero colour.
QString colourName(DesignerControls::Color color) {
    switch (color) {
    case DesignerControls::Color::Blue: return QStringLiteral("#0067C0");
    case DesignerControls::Color::Green: return QStringLiteral("#147337");
    default: return QStringLiteral("#BE0000");
    }
}

// A label whose text changes carries it for assistive technology too.
void showText(QLabel* line, const QString& text) {
    line->setText(text);
    line->setAccessibleName(text);
    line->setAccessibleDescription(text);
}

}  // namespace

// Stores the callbacks without calling them: hold is asked when a button or dialog is made and
// busy at the click, so each answer is current.
DesignerControls::DesignerControls(QWidget* host, QWidget* ownerWindow, DialogPresenter presenter,
                                   std::function<std::shared_ptr<const void>()> hold, std::function<bool()> busy)
    : host_(host), ownerWindow_(ownerWindow), presenter_(std::move(presenter)), hold_(std::move(hold)),
      busy_(std::move(busy)) {}

QPushButton* DesignerControls::action(const QString& text, std::function<void()> onClick, Color color) {
    auto* button = new QPushButton;
    setCaption(button, text);
    button->setMinimumWidth(0);
    button->setMinimumHeight(DesignerControls::touchHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font = button->font();
    font.setPixelSize(14);
    button->setFont(font);
    const auto known = static_cast<std::uint32_t>(color);
    // Plain keeps the platform's own button look. For the others, the focused state's 2 px border
    // plus 6 px padding equals the usual 8 px padding, so the caption does not shift when focus
    // arrives.
    if (known != 0) {
        const QString fill = colourName(known == 1 ? Color::Blue : known == 2 ? Color::Green : Color::Red);
        // A disabled button is the same colour faded, so it reads as unavailable;
        // its caption turns dark so it stays legible on the pale fill.
        QColor faded(fill);
        // 0x60 is 96 of 255, about 38 percent opaque. HexArgb writes the alpha first, so Blue
        // becomes #600067c0 in the sheet.
        faded.setAlpha(0x60);
        // The sheet's black border is the focus frame: the style's own frame
        // (outline) takes the caption's colour, white on the dark fills.
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none; "
                                             "border-radius: 4px; padding: 8px; }"
                                             "QPushButton:hover, QPushButton:pressed { background: %1; }"
                                             "QPushButton:focus { border: 2px solid #000000; padding: 6px; outline: none; }"
                                             "QPushButton:disabled { background: %2; color: #4A4A4A; }")
                                  .arg(fill, faded.name(QColor::HexArgb)));
    }
    // Weak, because a strong reference captured by the handler would keep the designer alive for
    // as long as the button exists.
    const std::weak_ptr<const void> owner = hold();
    QObject::connect(button, &QPushButton::clicked, button, [this, owner, onClick] {
        // The controls live as long as the designer that owns them.
        const auto held = owner.lock();
        // The lock is tested first because busy_ is reached through this, which is valid only
        // while the designer lives. Held stays in scope through onClick, so an action that drops
        // the last other reference cannot destroy the controls in mid-call.
        if (!held || busy_()) return;
        try {
            onClick();
        } catch (const std::exception& failure) {
            // Returns without waiting for the dialog to close. The text is converted to a QString
            // first, so it does not depend on the exception, which ends with this block.
            message(toQString(failure.what()));
        }
    });
    return button;
}

void DesignerControls::buttonRow(QWidget* panel, std::vector<QPushButton*> buttons) {
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    // The index serves as the column, and equal stretch factors divide the spare width evenly
    // whatever the number of buttons.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        grid->setColumnStretch(static_cast<int>(i), 1);
        grid->addWidget(buttons[i], 0, static_cast<int>(i));
    }
    append(panel, row);
}

ScopedDialog<> DesignerControls::styleDialog(const QString& title) {
    ScopedDialog dialog(dialogOwner());
    dialog->setTitle(title);
    style(*dialog);
    return dialog;
}

// The owner window comes first, then the top-level window around the host. Both are guarded
// pointers, so the answer is null once neither widget exists.
QWidget* DesignerControls::dialogOwner() const {
    return ownerWindow_ ? ownerWindow_.data() : host_ ? host_->window() : nullptr;
}

void DesignerControls::style(ContentDialog& dialog) const { styleDesignerDialog(dialog, dialogOwner()); }

void DesignerControls::setDialogContent(ContentDialog& dialog, QWidget* content) {
    setDesignerDialogContent(dialog, content);
}

// Lets plain callbacks show a message without awaiting it. When the designer is already gone it
// ends before any dialog is made.
Detached DesignerControls::message(QString text) {
    const auto held = hold();
    if (!held) co_return;
    co_await showMessage(std::move(text));
}

QCoro::Task<> DesignerControls::showMessage(QString text) {
    const auto held = hold();
    ScopedDialog dialog = styleDialog(QStringLiteral("Invoice designer"));
    QWidget* content = stackPanel(0);
    QLabel* line = designerTextLine(text, 16);
    // Failure texts may contain characters such as < that the label could otherwise take for
    // markup.
    line->setTextFormat(Qt::PlainText);
    showText(line, text);
    append(content, line);
    setDialogContent(*dialog, content);
    dialog->setCloseButtonText(QStringLiteral("Dismiss"));
    co_await presenter_(*dialog);
}

// The reporter may be kept longer than the designer: it touches this only after the lock succeeds,
// and otherwise drops the text.
FailureReporter DesignerControls::failureReporter() {
    const std::weak_ptr<const void> owner = hold();
    return [this, owner](const std::string& text) {
        if (const auto held = owner.lock()) message(toQString(text));
    };
}

// The strings come by value so that the coroutine owns them across the await. The store is a
// reference and must outlive the prompt.
QCoro::Task<std::optional<QString>> DesignerControls::requestName(QString title, QString initialName, std::string id,
                                                                  const InvoiceStore& store) {
    const auto held = hold();
    ScopedDialog dialog = styleDialog(title);
    QWidget* content = stackPanel(8);
    auto* box = new QLineEdit(initialName);
    box->setMaxLength(80);
    box->setMinimumWidth(0);
    box->setMinimumHeight(DesignerControls::touchHeight);
    box->setAccessibleName(QStringLiteral("Template name"));
    append(content, box);
    QLabel* refusal = designerTextLine(QString(), 14);
    refusal->setObjectName(QStringLiteral("templateNameMessage"));
    refusal->setStyleSheet(QStringLiteral("color: #BE0000;"));
    append(content, refusal);
    setDialogContent(*dialog, content);
    dialog->setPrimaryButtonText(QStringLiteral("ACCEPT"));
    dialog->setCloseButtonText(QStringLiteral("CANCEL"));
    dialog->setDefaultButton(ContentDialogButton::Primary);
    dialog->setInitialFocus(box);
    const std::weak_ptr<const void> owner = held;
    // Runs on each change of the text and sets the refusal line, the box's description and the
    // ACCEPT button together, so they agree. An empty problem means the name is acceptable.
    const auto validate = [owner, &store, box, refusal, dialog = dialog.get(), id] {
        if (!owner.lock()) return;
        const QString problem = toQString(invoice::templateNameProblem(store, toUtf8(box->text()), id));
        showText(refusal, problem);
        // The refusal shows in red: the box says it too.
        box->setAccessibleDescription(problem.isEmpty() ? QString()
                                                        : QStringLiteral("Template name, required. ") + problem);
        dialog->setPrimaryButtonEnabled(problem.isEmpty());
    };
    QObject::connect(box, &QLineEdit::textChanged, dialog, validate);
    // The box got its initial text before the connection existed, so that text is checked by hand;
    // an unacceptable initial name opens with ACCEPT disabled.
    validate();
    const ContentDialogResult result = co_await presenter_(*dialog);
    std::optional<QString> name;
    // The dialog can be gone after the await, and the box is read only while it exists. A vanished
    // dialog or any result but Primary gives no name.
    if (dialog) {
        if (result == ContentDialogResult::Primary) name = toQString(trim(toUtf8(box->text())));
        dialog.reset();
    }
    co_return name;
}

QCoro::Task<bool> DesignerControls::askLeave() {
    const auto held = hold();
    ScopedDialog dialog = styleDialog(QStringLiteral("Leave unsaved changes?"));
    QWidget* content = stackPanel(0);
    append(content, designerTextLine(
                        QStringLiteral("The saved template will be kept. Unsaved edits will be discarded."), 16));
    setDialogContent(*dialog, content);
    dialog->setPrimaryButtonText(QStringLiteral("Leave"));
    dialog->setCloseButtonText(QStringLiteral("Stay"));
    // Leaving drops the edits: Return stays.
    dialog->setDefaultButton(ContentDialogButton::Close);
    // Overrides the primary default that styleDialog set. With the focus on Stay as well, Space
    // keeps the edits just as Return does.
    dialog->setInitialFocus(dialog->closeButton());
    const ContentDialogResult result = co_await presenter_(*dialog);
    // Only the Leave button gives true; every other way of closing counts as staying.
    co_return result == ContentDialogResult::Primary;
}

}  // namespace pole::ui
