/*
 * Lets the user fill coded fields of the open record by choosing rather than typing. `pickCell`
 * opens a menu at the cell's button and applies the choice later, when an action is triggered,
 * then saves the draft and draws the form again. The three coroutines instead show a dialog of
 * buttons and wait for it to close; their buttons write straight into the record while the dialog
 * is open, so the dialog's result is not looked at. These coroutines neither save nor render
 * themselves.
 */
#include "Configuration/Catalogs.h"
#include "Configuration/WeatherChoices.h"
#include "Configuration/WeatherText.h"
#include "Records/ReferenceStore.h"
#include "Tablet/FieldEditing.h"
#include "Tablet/FieldKeys.h"
#include "Tablet/ui/FormCanvas.h"
#include "Tablet/ui/NativeTabletWorkspace.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/Widgets.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace pole::ui {
namespace {

// A dialog button: style 2 red, any other plain; at least a finger high.
QPushButton* choiceButton(const QString& caption, int style) {
    auto* button = new QPushButton(literalText(caption));
    button->setAccessibleName(caption);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then take
    // a choice the user did not mean.
    button->setAutoDefault(false);
    button->setMinimumHeight(touchHeight);
    if (style == 2)
        button->setStyleSheet(QStringLiteral("QPushButton { background-color: #BE1E23; color: white; border: none;"
                                             " border-radius: 4px; padding: 4px 12px; }"));
    else
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 4px 12px; }"));
    return button;
}

// Wraps a button panel for a dialog, with a height between the panel's own and 420. A panel 200
// high gets a minimum of 200 and needs no scrolling; one 900 high gets a minimum and maximum of
// 420 and scrolls.
QScrollArea* scrolled(QWidget* panel) {
    auto* scroller = new QScrollArea;
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setMaximumHeight(420);
    // The scroll area takes ownership of the panel.
    scroller->setWidget(panel);
    // As high as its buttons, up to the limit.
    scroller->setMinimumHeight(std::min(420, panel->sizeHint().height()));
    return scroller;
}

}  // namespace

// Offers the choices for one cell in a menu under it. The list depends on `key`: reference codes,
// customer names, weather conditions, or counts for other keys.
void NativeTabletWorkspace::State::pickCell(const std::string& key) {
    // The cell must belong to the record now open and still have its button, because the menu is
    // placed by that button and owned by it. Without such a cell nothing opens.
    const auto found = std::find_if(cells.begin(), cells.end(), [&](const CellEntry& cell) {
        return cell.key == key && cell.recordId == model.record().id && cell.button;
    });
    if (found == cells.end()) return;
    std::vector<std::string> choices;
    if (key == "species" || key == "preservative") {
        // The menu shows the bare codes; the labels are dropped here, while `editReferenceBrand`
        // shows both.
        for (const auto& [code, label] : ReferenceStore(context.database).referenceValues(key)) choices.push_back(code);
    } else if (key == "class" || key == "height") {
        choices = ReferenceStore(context.database).referenceCodes(key);
    } else if (key == "customer") {
        for (const config::Customer& customer : config::readCustomers(context.programFolder / "Customers.xml"))
            choices.push_back(customer.name);
    } else if (key == "weather") {
        choices = config::weatherChoices(model.record().header.weather);
    } else {
        choices = countChoices();
    }
    // At most one menu is kept: the earlier one is deleted from the event loop, so this may run
    // while that menu is still handling an event.
    if (choiceFlyout) choiceFlyout->deleteLater();
    auto* menu = new QMenu(found->button);
    menu->setAccessibleName(toQString(fieldCaption(key)));
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 40px; padding: 4px 24px; }"));
    choiceFlyout = menu;
    // The actions hold the state weakly, so an open menu does not keep a closed workspace alive.
    const std::weak_ptr<State> weak = weak_from_this();
    for (const std::string& choice : choices) {
        // An empty choice is shown as "Clear", but the captured `choice` stays empty, so taking it
        // empties the field.
        const QString text = choice.empty() ? QStringLiteral("Clear") : toQString(choice);
        QAction* item = menu->addAction(literalText(text));
        QObject::connect(item, &QAction::triggered, menu, [weak, key, choice] {
            const auto state = weak.lock();
            // `popup` does not block, so editing may have ended between opening the menu and this
            // tap.
            if (!state || !state->model.isEditing()) return;
            // Customer and weather are kept in the record's header, the other keys in its field
            // map. Weather is not simply overwritten: the choice is merged into the present text
            // by `replaceCondition`.
            if (key == "customer") state->model.record().header.customer = choice;
            else if (key == "weather") state->model.record().header.weather = weather::replaceCondition(state->model.record().header.weather, choice);
            else state->model.record().fields[key] = choice;
            if (state->choiceFlyout) state->choiceFlyout->hide();
            // The record is changed before this point, so both the draft and the redrawn form show
            // the new value.
            state->saveDraft();
            state->render();
        });
    }
    keyboard(false);
    // Opens at the button's lower left corner and returns at once.
    menu->popup(found->button->mapToGlobal(QPoint(0, found->button->height())));
}

// Offers code and label of each reference value of `key` and stores the code. `key` is taken by
// value because the coroutine needs it after the caller's string may be gone.
QCoro::Task<> NativeTabletWorkspace::State::editReferenceBrand(std::string key) {
    // Keeps the state alive while the coroutine is suspended; the button handlers use `this`
    // during that time.
    const auto self = shared_from_this();
    QPointer<ContentDialog> box = dialog(key == "species" ? QStringLiteral("Species") : QStringLiteral("Orig Treat"));
    QWidget* panel = stackPanel(3);
    for (const auto& [code, label] : ReferenceStore(context.database).referenceValues(key)) {
        QPushButton* button = choiceButton(toQString(code + "   " + label), 0);
        // `code` is copied into the handler, since the loop's values are gone when the button is
        // clicked.
        QObject::connect(button, &QPushButton::clicked, box, [this, box, key, code = code] {
            model.record().fields[key] = code;
            // Closes the dialog, which resumes the coroutine below. The value is already stored,
            // so rejecting does not undo it.
            if (box) box->reject();
        });
        append(panel, button);
    }
    box->setContent(scrolled(panel));
    box->setCloseButtonText(QStringLiteral("Dismiss"));
    co_await context.showDialog(*box);
    // The dialog belongs to the window and may have been destroyed with it during the wait; the
    // QPointer is null then.
    if (box) box->deleteLater();
}

// Offers the three disposition words, with the one that equals the present value in red.
QCoro::Task<> NativeTabletWorkspace::State::editDisposition() {
    const auto self = shared_from_this();
    QPointer<ContentDialog> box = dialog(QStringLiteral("Disposition"));
    QWidget* panel = stackPanel(12);
    const std::string current = inspectionFieldText(model.record(), "disposition");
    for (const char* word : {"REJECT", "DANGER", "CLEAR"}) {
        QPushButton* button = choiceButton(QString::fromLatin1(word), word == current ? 2 : 0);
        QObject::connect(button, &QPushButton::clicked, box, [this, box, word = std::string(word)] {
            // The field is read again at the tap, and `dispositionAfter` works out the new value
            // from it and the tapped word, so the result need not be the word itself.
            model.record().fields["disposition"] = dispositionAfter(inspectionFieldText(model.record(), "disposition"), word);
            if (box) box->reject();
        });
        append(panel, button);
    }
    box->setContent(panel);
    box->setCloseButtonText(QStringLiteral("Dismiss"));
    co_await context.showDialog(*box);
    if (box) box->deleteLater();
}

// Adds abbreviations to the notes. A tap leaves the dialog open, so several can be added in one
// visit.
QCoro::Task<> NativeTabletWorkspace::State::editComments() {
    const auto self = shared_from_this();
    const std::vector<config::CommentAbbreviation> entries =
        config::readCommentAbbreviations(context.programFolder / "comment-abbrv.xml");
    QPointer<ContentDialog> box = dialog(QStringLiteral("Comment abbreviations"));
    QWidget* buttons = stackPanel(4);
    QLabel* refusal = wrappedText(QString());
    refusal->setStyleSheet(QStringLiteral("color: #BE0000;"));
    for (const config::CommentAbbreviation& entry : entries) {
        QPushButton* button = choiceButton(toQString(entry.id + "   " + entry.definition), 0);
        QObject::connect(button, &QPushButton::clicked, box, [this, refusal, id = entry.id] {
            try {
                // If `notesWithAbbreviation` throws, the assignment does not happen: the notes
                // keep their text and the reason appears in red. A later tap that succeeds clears
                // the message.
                model.record().notes = notesWithAbbreviation(model.record().notes, id);
                refusal->clear();
            } catch (const std::exception& error) {
                refusal->setText(toQString(error.what()));
            }
            // A changing label carries its text for assistive technology.
            refusal->setAccessibleDescription(refusal->text());
        });
        append(buttons, button);
    }
    QWidget* content = stackPanel(8);
    append(content, scrolled(buttons));
    // Placed outside the scrolling part, so a refusal stays in view wherever the list is scrolled.
    append(content, refusal);
    box->setContent(content);
    box->setCloseButtonText(QStringLiteral("Dismiss"));
    co_await context.showDialog(*box);
    if (box) box->deleteLater();
}

}  // namespace pole::ui
