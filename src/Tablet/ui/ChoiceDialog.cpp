/*
 * Shows the lists from which the open record's brand codes, disposition and comment abbreviations
 * are picked. Each coroutine builds a column of touch buttons, puts it in a dialog and waits for
 * that dialog to close. The change is made in a button's click handler, through the ChoiceEdits
 * interface, and not from the dialog's result, which is not read. The brand and disposition lists
 * close after a choice, while the abbreviation list stays open for more.
 */
#include "Tablet/ui/ChoiceDialog.h"


#include "Configuration/Catalogs.h"
#include "Records/ReferenceStore.h"
#include "Tablet/FieldEditing.h"
#include "Tablet/ui/FormCanvas.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace pole::ui {
namespace {

// A dialog button: style 2 red, any other plain; at least a finger high.
QPushButton* choiceButton(const QString& caption, int style) {
    auto* button = new QPushButton(literalText(caption));
    button->setAccessibleName(caption);
    // Qt makes push buttons in a dialog auto-default, so without this the Enter key could pick an
    // entry.
    button->setAutoDefault(false);
    button->setMinimumHeight(touchHeight);
    if (style == 2)
        button->setStyleSheet(QStringLiteral("QPushButton { background-color: #BE1E23; color: white; border: none;"
                                             " border-radius: 4px; padding: 4px 12px; }"));
    else
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 4px 12px; }"));
    return button;
}

// Nothing scrolls sideways: the list asks for its widest button's width
// beside the scroll bar, and in a narrower window the buttons narrow and
// cut their text, not their sides and focus frames.
class ButtonList final : public QScrollArea {
public:
    // Widens only the width; the height stays the scroll area's own hint. With buttons 300 wide, a
    // bar of 16 and no frame it asks for 316, so the bar does not cover the captions.
    QSize sizeHint() const override {
        QSize hint = QScrollArea::sizeHint();
        if (widget())
            hint.setWidth(widget()->sizeHint().width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth());
        return hint;
    }
};

// The panel must already hold its buttons: those appended later would keep their full minimum
// width and would not count in the height taken below.
QScrollArea* scrolled(QWidget* panel) {
    for (QPushButton* button : panel->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Qt reads a minimum width of 0 as not set and falls back to the button's own hint, so 1
        // is the smallest value that lets the layout narrow it.
        button->setMinimumWidth(1);
        button->setSizePolicy(QSizePolicy::Preferred, button->sizePolicy().verticalPolicy());
    }
    auto* scroller = new ButtonList;
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the minimum set below, a panel 200 high gets at least 200, and one 900 high is held at
    // exactly 420 and scrolls.
    scroller->setMaximumHeight(420);
    scroller->setWidget(panel);
    // As high as its buttons, up to the limit.
    scroller->setMinimumHeight(std::min(420, panel->sizeHint().height()));
    return scroller;
}

}  // namespace

// The model and the database are kept by reference and must outlive the dialogs shown from here.
ChoiceDialog::ChoiceDialog(EditorHost host, ChoiceEdits& model, Database& database,
                           std::filesystem::path programFolder)
    : host_(std::move(host)), model_(model), database_(database), programFolder_(std::move(programFolder)) {}

QCoro::Task<> ChoiceDialog::referenceBrand(std::string key) {
    ScopedDialog box = editorDialog(host_, key == "species" ? QStringLiteral("Species") : QStringLiteral("Orig Treat"));
    QWidget* panel = stackPanel(3);
    for (const auto& [code, label] : ReferenceStore(database_).referenceValues(key)) {
        QPushButton* button = choiceButton(toQString(code + "   " + label), 0);
        // Only the code goes into the record; the label is just for reading. The dialog pointer is
        // tested after setText, so a dialog that is gone by then is not touched, and reject()
        // serves simply to close it.
        QObject::connect(button, &QPushButton::clicked, box, [this, box = box.pointer(), key, code = code] {
            model_.setText(key, code);
            if (box) box->reject();
        });
        append(panel, button);
    }
    box->setContent(scrolled(panel));
    box->setCloseButtonText(QStringLiteral("Dismiss"));
    co_await host_.showDialog(*box);
}

QCoro::Task<> ChoiceDialog::disposition() {
    ScopedDialog box = editorDialog(host_, QStringLiteral("Disposition"));
    QWidget* panel = stackPanel(12);
    const std::string current = inspectionFieldText(model_.record(), "disposition");
    for (const char* word : {"REJECT", "DANGER", "CLEAR"}) {
        QPushButton* button = choiceButton(QString::fromLatin1(word), word == current ? 2 : 0);
        // The record's disposition is checked, not only red.
        button->setCheckable(true);
        button->setChecked(word == current);
        // Added to the button's existing style sheet, since setting the new rule alone would drop
        // the red or plain look.
        button->setStyleSheet(button->styleSheet() +
                              QStringLiteral("QPushButton:checked { border: 3px solid #0F1419; font-weight: bold; }"));
        QObject::connect(button, &QPushButton::clicked, box, [this, box = box.pointer(), word = std::string(word)] {
            // The disposition is read again at the tap, so the outcome follows from the record as
            // it is then and not from the value the buttons were drawn with.
            model_.setText("disposition", dispositionAfter(inspectionFieldText(model_.record(), "disposition"), word));
            if (box) box->reject();
        });
        append(panel, button);
    }
    box->setContent(panel);
    box->setCloseButtonText(QStringLiteral("Dismiss"));
    co_await host_.showDialog(*box);
}

QCoro::Task<> ChoiceDialog::comments() {
    const std::vector<config::CommentAbbreviation> entries =
        config::readCommentAbbreviations(programFolder_ / "comment-abbrv.xml");
    ScopedDialog box = editorDialog(host_, QStringLiteral("Comment abbreviations"));
    QWidget* buttons = stackPanel(4);
    QLabel* refusal = wrappedText(QString());
    refusal->setStyleSheet(QStringLiteral("color: #BE0000;"));
    for (const config::CommentAbbreviation& entry : entries) {
        QPushButton* button = choiceButton(toQString(entry.id + "   " + entry.definition), 0);
        // The handler catches the refusal here because an exception must not pass through Qt's
        // signal delivery. A successful addition clears the message of an earlier refusal.
        QObject::connect(button, &QPushButton::clicked, box, [this, refusal, id = entry.id] {
            try {
                model_.addAbbreviation(id);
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
    // Placed beside the scrolling list and not inside it, so a refusal stays in view wherever the
    // list is scrolled.
    append(content, refusal);
    box->setContent(content);
    box->setCloseButtonText(QStringLiteral("Dismiss"));
    co_await host_.showDialog(*box);
}

}  // namespace pole::ui
