// The "Manual Entry" dialog of the construction workflow.
#include "Documentation/ui/ConstructionWorkflow.h"

#include "Documentation/ui/DialogOutcome.h"
#include "Documentation/ui/ManualTextBox.h"
#include "Documentation/ui/TintedButton.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pole::ui {
namespace {

// The 15 repeats the limit in manualTextFrom; change both together.
const QString manualTextRefusal = QStringLiteral("Use up to 15 letters, numbers, spaces, periods, or dashes.");

// The entry as a starting text: its manual text, or its codes separated by
// single spaces.
std::string initialText(const ConstructionEntry& entry) {
    // Either source is filtered by manualTextFrom, so the box does not start with a character it
    // would refuse.
    if (entry.manual) return manualTextFrom(entry.manualText);
    std::string codes;
    for (const std::string& code : entry.codes) {
        if (!codes.empty()) codes += ' ';
        codes += code;
    }
    // Long selections are cut: six codes of two characters joined with spaces make 17 bytes, of
    // which at most 15 are kept.
    return manualTextFrom(codes);
}

}  // namespace

QCoro::Task<bool> ConstructionWorkflow::manualDialog() {
    ScopedDialog dialog = makeDialog(QStringLiteral("Manual Entry"));
    // Starts as false, so leaving the dialog without a button counts as not saved.
    auto outcome = dialogOutcome<bool>(dialog, false);

    QWidget* stack = stackPanel(12);
    QLabel* messageLine = wrappedText(QString());
    messageLine->setObjectName(QStringLiteral("message"));
    // The message line is created before the box because both callbacks capture it. A refused
    // change shows the rule, and the next accepted one clears it.
    QLineEdit* box = manualTextBox(
        stack, QStringLiteral("Construction codes"), initialText(entry_),
        [messageLine] { messageLine->setText(manualTextRefusal); }, [messageLine](const std::string&) {
            messageLine->clear();
        });
    append(stack, messageLine);

    QPushButton* cancel = tintedButton(QStringLiteral("Cancel"), ButtonTint::Neutral);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [outcome] { outcome->finish(false); });
    QPushButton* commit = tintedButton(QStringLiteral("Commit"), ButtonTint::Confirm);
    // The workflow's own entry stays as it was: the saved text lives in the record.
    QObject::connect(commit, &QPushButton::clicked, commit, [this, outcome, box, messageLine] {
        try {
            ConstructionEntry copy = entry_;
            setManualConstruction(copy, toUtf8(box->text()));
            // A false result leaves the outcome alone and the dialog open, so the typed text is
            // still there for another try.
            if (save_(copy)) {
                outcome->finish(true);
                return;
            }
            messageLine->setText(QStringLiteral("Unable to save. Check the application status and try again."));
        } catch (const std::exception& error) {
            // A standard exception, such as one from setManualConstruction, becomes a message and
            // also keeps the dialog open.
            messageLine->setText(toQString(error.what()));
        } catch (...) {
            // Anything else closes the dialog; take() then rethrows it in the coroutine, so it
            // reaches the caller of run() and not Qt's event loop.
            outcome->fail(std::current_exception());
        }
    });
    append(stack, itemPanel({cancel, commit}));

    dialog->setContent(stack);
    // Suspends until the dialog is done; only then does the outcome hold the final answer.
    co_await presenter_(*dialog);
    co_return outcome->take();
}

}  // namespace pole::ui
