/*
 * Leads the user through the construction dialogs until a selection is saved or the main dialog is
 * cancelled. run() keeps opening the main dialog, and the number it yields picks the next step: a
 * family keypad, manual entry or the drawings viewer. The steps share entry_, which collects the
 * codes in memory, and message_, which the next main dialog shows. The dialogs built here follow
 * one pattern: click handlers finish a shared outcome, the coroutine waits for the presenter, and
 * then it takes the outcome.
 */
#include "Documentation/ui/ConstructionWorkflow.h"

#include "Documentation/ui/DialogOutcome.h"
#include "Documentation/ui/ManualTextBox.h"
#include "Documentation/ui/TintedButton.h"
#include "UI/WidgetRules.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/Widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <system_error>
#include <utility>

namespace pole::ui {
namespace {

constexpr int familyKeyColumns = 3;

QLabel* titleLine(const QString& text) {
    QLabel* title = wrappedText(text);
    // Changes a copy of the label's own font, so that only size and weight differ from the other
    // texts.
    QFont font = title->font();
    font.setPixelSize(20);
    font.setBold(true);
    title->setFont(font);
    return title;
}

}  // namespace

ConstructionWorkflow::ConstructionWorkflow(QWidget* owner, std::filesystem::path assetsFolder, ConstructionEntry entry,
                                           DialogPresenter presenter, SaveCallback save, bool tabletLayout,
                                           std::shared_ptr<platform::DocumentOpener> opener,
                                           DrawingLoader loadDrawing)
    : owner_(owner),
      assetsFolder_(std::move(assetsFolder)),
      entry_(std::move(entry)),
      presenter_(std::move(presenter)),
      save_(std::move(save)),
      tabletLayout_(tabletLayout),
      opener_(std::move(opener)),
      loadDrawing_(std::move(loadDrawing)) {}

QCoro::Task<bool> ConstructionWorkflow::run() {
    while (true) {
        const int result = co_await mainDialog();
        if (result == Cancelled) co_return false;
        if (result == Accepted) co_return true;
        // Relies on FamilyA to FamilyC being consecutive: mainDialog() yields FamilyA plus the
        // button's index, and the same distance from 'A' gives the letter, so FamilyA + 1 becomes
        // B.
        if (result >= FamilyA && result <= FamilyC) {
            const char family = static_cast<char>('A' + (result - FamilyA));
            // 0 stands for a cancelled keypad and adds nothing; key 7 in family B adds the code
            // "B7". Either way the loop shows the main dialog again with the current entry.
            const int number = co_await familyDialog(family);
            // Nothing is saved until "Accept".
            if (number >= 1 && number <= 9) entry_.addCode(std::string{family, static_cast<char>('0' + number)});
        } else if (result == ManualEntry) {
            if (co_await manualDialog()) co_return true;
        } else if (result == Drawings) {
            const std::string chosen = co_await helpDialog();
            if (chosen == "#advanced") {
                openReference();
            } else if (!chosen.empty()) {
                // A drawing picked in the viewer is saved at once.
                entry_.addCode(chosen);
                // When the save returns false, the loop goes on with entry_ as it now is, so the
                // next main dialog shows the message and "Accept" can try the save again.
                if (save_(entry_)) co_return true;
                message_ = "Unable to save construction selection. Check the application status and try again.";
            }
        }
    }
}

QCoro::Task<int> ConstructionWorkflow::mainDialog() {
    ScopedDialog dialog = makeDialog(QStringLiteral("Construction Codes"));
    auto outcome = dialogOutcome<int>(dialog, Cancelled);
    // Makes a click handler that ends the dialog with a fixed value; the handler holds its own
    // copy of the outcome.
    auto finishWith = [outcome](int value) { return [outcome, value] { outcome->finish(value); }; };

    // The title row, with the drawings button beside the title, replaces
    // the plain title.
    dialog->setTitle(QString());
    dialog->setWindowTitle(QStringLiteral("Construction Codes"));
    QWidget* stack = stackPanel(12);
    auto* titleRow = new QWidget;
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(12);
    titleLayout->addWidget(titleLine(QStringLiteral("Construction Codes")), 1);
    QPushButton* help = additionalInformation();
    titleLayout->addWidget(help, 0, Qt::AlignRight | Qt::AlignTop);
    QObject::connect(help, &QPushButton::clicked, help, finishWith(Drawings));
    append(stack, titleRow);

    QLabel* selection = wrappedText(toQString(entry_.text()));
    selection->setObjectName(QStringLiteral("selection"));
    selection->setAlignment(Qt::AlignHCenter);
    append(stack, selection);

    QPushButton* familyButtons[] = {tintedButton(QStringLiteral("A"), ButtonTint::Neutral),
                                    tintedButton(QStringLiteral("B"), ButtonTint::Neutral),
                                    tintedButton(QStringLiteral("C"), ButtonTint::Neutral)};
    for (int i = 0; i < 3; ++i) {
        QObject::connect(familyButtons[i], &QPushButton::clicked, familyButtons[i], finishWith(FamilyA + i));
    }
    append(stack, itemPanel({familyButtons[0], familyButtons[1], familyButtons[2]}));

    // Carries a failure from an earlier step, such as a reference document that would not open.
    // Without one the line stays hidden until a save from this dialog fails.
    QLabel* messageLine = wrappedText(toQString(message_));
    messageLine->setObjectName(QStringLiteral("message"));
    messageLine->setVisible(!message_.empty());

    QPushButton* accept = tintedButton(QStringLiteral("Accept"), ButtonTint::Confirm);
    QObject::connect(accept, &QPushButton::clicked, accept, [this, outcome, messageLine] {
        try {
            // Only a successful save finishes the dialog as accepted. On false it stays open, so
            // the user can change the entry, try again or cancel.
            if (save_(entry_)) {
                outcome->finish(Accepted);
                return;
            }
        } catch (...) {
            // The save reports refusals itself; anything it throws ends the
            // workflow with that failure.
            outcome->fail(std::current_exception());
            return;
        }
        messageLine->setText(
            QStringLiteral("Unable to save construction codes. Check the application status and try again."));
        messageLine->setVisible(true);
    });
    append(stack, accept);

    QPushButton* cancel = tintedButton(QStringLiteral("Cancel"), ButtonTint::Neutral);
    QObject::connect(cancel, &QPushButton::clicked, cancel, finishWith(Cancelled));
    QPushButton* clear = tintedButton(QStringLiteral("Clear"), ButtonTint::Destructive);
    QObject::connect(clear, &QPushButton::clicked, clear, [this, selection] {
        // Empties only the entry held by the workflow; saving the cleared selection still takes
        // "Accept".
        entry_ = ConstructionEntry();
        selection->clear();
    });
    append(stack, itemPanel({cancel, clear}));
    append(stack, messageLine);

    // The tablet layout edits the manual text inside this dialog; the other one ends the dialog
    // with ManualEntry, so that run() opens manualDialog().
    if (!tabletLayout_) {
        QPushButton* manual = tintedButton(QStringLiteral("Manual Entry"), ButtonTint::Attention);
        QObject::connect(manual, &QPushButton::clicked, manual, finishWith(ManualEntry));
        append(stack, manual);
    } else {
        // Every accepted change makes the entry manual with the box's text.
        QLineEdit* box = manualTextBox(stack, QStringLiteral("Manual construction"),
                                       entry_.manual ? entry_.manualText : std::string(), nullptr,
                                       [this, selection](const std::string& text) {
                                           // Writes straight into entry_, which is what "Accept"
                                           // saves, and the selection line is then refreshed from
                                           // it.
                                           setManualConstruction(entry_, text);
                                           selection->setText(toQString(entry_.text()));
                                       });
        // After the first "Clear" handler, so emptying the box leaves a manual
        // entry when it held text.
        QObject::connect(clear, &QPushButton::clicked, box, [box] { box->clear(); });
    }

    dialog->setContent(stack);
    co_await presenter_(*dialog);
    co_return outcome->take();
}

// Yields the key pressed, 1 to 9, or 0 for "Cancel", which run() ignores.
QCoro::Task<int> ConstructionWorkflow::familyDialog(char family) {
    ScopedDialog dialog = makeDialog(QString(QLatin1Char(family)) + QStringLiteral(" Construction"));
    auto outcome = dialogOutcome<int>(dialog, 0);

    QWidget* stack = stackPanel(12);
    auto* keypad = new QWidget;
    auto* grid = new QGridLayout(keypad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    for (int column = 0; column < familyKeyColumns; ++column) grid->setColumnStretch(column, 1);
    for (int number = 1; number <= 9; ++number) {
        QPushButton* key = tintedButton(QString::number(number), ButtonTint::Neutral);
        // Cells are counted from 0, hence number - 1: key 5 is asked for as cell 4 of a grid three
        // columns wide.
        const GridCell cell = gridCell(number - 1, familyKeyColumns);
        grid->addWidget(key, cell.row, cell.column);
        QObject::connect(key, &QPushButton::clicked, key, [outcome, number] { outcome->finish(number); });
    }
    append(stack, keypad);
    QPushButton* cancel = tintedButton(QStringLiteral("Cancel"), ButtonTint::Neutral);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [outcome] { outcome->finish(0); });
    append(stack, cancel);

    dialog->setContent(stack);
    co_await presenter_(*dialog);
    co_return outcome->take();
}

// Hands the reference document to the opener. A refusal or a std::system_error ends up in
// message_, so run() carries on and the next main dialog shows it.
void ConstructionWorkflow::openReference() {
    const std::filesystem::path document = assetsFolder_ / "constructions" / constructionReferenceName;
    try {
        // Checked before the opener is asked, so that an unreadable file is reported with the
        // system's reason and not as the lack of a PDF viewer.
        platform::requireReadableFile(document);
        // Having no opener counts the same as an opener that reports failure.
        if (!opener_ || !opener_->open(document)) {
            message_ = "No default PDF viewer could open the construction reference.";
        }
    } catch (const std::system_error& error) {
        message_ = "Construction PDF unavailable: " + error.code().message();
    }
}

ScopedDialog<> ConstructionWorkflow::makeDialog(const QString& title) const {
    ScopedDialog dialog(owner_.data());
    dialog->setTitle(title);
    return dialog;
}

// Lays the elements out in one row. Every column gets the same stretch of 1, so spare width is
// shared evenly whatever the number of elements. Adding them to the grid makes the new row their
// Qt parent, which deletes them along with itself.
QWidget* ConstructionWorkflow::itemPanel(std::initializer_list<QWidget*> elements) {
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(weightedRowSpacing);
    int column = 0;
    for (QWidget* element : elements) {
        grid->addWidget(element, 0, column);
        grid->setColumnStretch(column, 1);
        ++column;
    }
    return row;
}

}  // namespace pole::ui
