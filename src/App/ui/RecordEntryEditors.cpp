/*
 * Opens the two editors reached from the pole screen: the construction codes and the circumference
 * decay calculator. Each remembers the id of the record it was opened for, waits for its dialog,
 * and receives the edit through a callback that writes into the current record. The pole screen is
 * rebuilt afterwards only if something was saved, the same record is still current and that screen
 * is still the one shown.
 */
#include "App/ui/RecordEntry.h"

#include "App/CalculatorResultSave.h"
#include "App/HandheldRecord.h"
#include "App/ui/AppServices.h"
#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "Calculator/DecayReference.h"
#include "Calculator/ui/DecayCalculator.h"
#include "Configuration/Folders.h"
#include "Configuration/Text.h"
#include "Documentation/ui/ConstructionEdit.h"
#include "UI/BusyHold.h"
#include "UI/WidgetRules.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <exception>
#include <memory>

namespace pole {
namespace {

std::filesystem::path bulletinPath() {
    return assetsDirectory() / "circumferencevalidator" / "UEP_Bulletin_1730B-121.pdf";
}

// Auto-default is off so that Enter does not press a button that merely has the focus. A minimum
// width of 0 with an expanding policy lets two of them share a row evenly. The button has no
// parent yet; the caller must place it in a panel that takes ownership.
QPushButton* noCircumferenceButton(const QString& caption) {
    auto* button = new QPushButton(caption);
    button->setAccessibleName(caption);
    button->setAutoDefault(false);
    button->setMinimumWidth(0);
    button->setMinimumHeight(formControlMinimumHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

}  // namespace

Detached RecordEntry::editConstruction() {
    if (parts_.dialogs.dialogOpen()) co_return;
    const std::int64_t recordId = parts_.record.record().id;
    ui::ConstructionEditHost host;
    // Looking up the assets folder can throw, so it happens before the editor opens and a failure
    // becomes a status message.
    try {
        host.window = parts_.dialogs.window();
        host.assetsFolder = assetsDirectory();
    } catch (const std::exception& error) {
        parts_.status.write(QStringLiteral("Construction picker unavailable: ") + ui::toQString(error.what()));
        co_return;
    }
    // The editor gets a pointer to the live record and not a snapshot.
    host.current = &parts_.record.record();
    host.presenter = parts_.dialogs.presenter();
    // The editor hands back a complete record, which replaces the current one in a single change.
    // The result of apply is returned so that the editor knows whether the change was taken.
    host.keep = [&owner = parts_.record](Inspection changed) {
        return owner.apply({std::string(wholeRecord), [&changed](Inspection& record) { record = std::move(changed); }});
    };
    host.status = [this](const QString& text) { parts_.status.write(text); };
    host.opener = parts_.services.documentOpener;
    const bool saved = co_await ui::editConstruction(std::move(host));
    // The crew may have moved on while the editor was open. Without these tests a late save would
    // pull them back to the pole screen or show it for another record.
    if (saved && parts_.record.record().id == recordId && parts_.screens.current() == ScreenId::Pole) showPole();
}

Detached RecordEntry::editCalculator() {
    if (parts_.dialogs.dialogOpen() || parts_.busy.busy()) {
        parts_.status.write(QStringLiteral("Wait for the current operation to finish."));
        co_return;
    }
    const std::int64_t recordId = parts_.record.record().id;
    const auto original = parseDigits(inspectionFieldText(parts_.record.record(), "original"));

    // Without a number there is nothing to calculate from, so the crew is offered the bulletin
    // instead and the calculator is not opened.
    if (!original) {
        ui::ScopedDialog dialog(parts_.dialogs.window());
        dialog->setTitle(QStringLiteral("No Circumference"));
        QWidget* buttons = ui::stackPanel(0, Qt::Horizontal);
        QPushButton* dismiss = noCircumferenceButton(QStringLiteral("Dismiss"));
        QPushButton* bulletin = noCircumferenceButton(QStringLiteral("RUS 1730B-121"));
        QFont font = bulletin->font();
        font.setPixelSize(12);
        bulletin->setFont(font);
        bulletin->setStyleSheet(QStringLiteral("QPushButton { padding: 8px 4px; }"));
        ui::append(buttons, dismiss);
        ui::append(buttons, bulletin);
        dialog->setContent(ui::columns(buttons, {1, 1}, 8));
        // Deleting a widget also deletes its children, so this relies on ui::columns having moved
        // both buttons to a new parent. They are still used in the connections below.
        delete buttons;
        QObject::connect(dismiss, &QPushButton::clicked, dialog, &QDialog::reject);
        // The dialog is the context object, so the connection ends with it. It is closed first and
        // the bulletin opened afterwards, with a failure shown in the status line.
        QObject::connect(bulletin, &QPushButton::clicked, dialog, [this, weak = dialog.pointer()] {
            if (weak) weak->reject();
            if (!ui::openReferenceDocument(parts_.services.documentOpener.get(), bulletinPath()))
                parts_.status.write(
                    QStringLiteral("Could not open RUS 1730B-121. Check the file and default PDF viewer."));
        });
        co_await parts_.dialogs.showDialog(*dialog);
        co_return;
    }
    // Both limits are included: 14 and 120 open the calculator, 13 and 121 are refused.
    if (*original < 14 || *original > 120) {
        co_await parts_.dialogs.showMessage(
            QStringLiteral("Circumference Calculator"),
            QStringLiteral("Enter original circumference from 14 to 120 whole inches."));
        co_return;
    }

    std::shared_ptr<ui::DecayCalculator> calculator;
    try {
        auto reference = decay::loadDecayReference(
            decay::readDecayReferenceText(assetsDirectory() / "reference-data" / "decay-v1.csv"));
        // Runs while the calculator is open. It returns false and saves nothing if another record
        // has become current or the database is no longer open, so a result cannot land in the
        // wrong record.
        const auto commit = [this, recordId](const DecayPlan& plan) {
            if (parts_.record.record().id != recordId || !parts_.database.get()) return false;
            HandheldRecord& owner = parts_.record;
            // The result is worked into a copy, which comes back through the callback and replaces
            // the whole record.
            saveCalculatorResult(owner.record(), plan, *parts_.database.get(), dataDirectory(),
                                 [&owner](const Inspection& copy) {
                                     owner.store({std::string(wholeRecord), [&copy](Inspection& record) { record = copy; }});
                                 });
            parts_.status.write(QStringLiteral("Calculator result saved. Eff Circ and drawing remain editable."));
            return true;
        };
        calculator =
            std::make_shared<ui::DecayCalculator>(parts_.dialogs.window(), bulletinPath(), *original,
                                                  std::move(reference), commit, parts_.services.documentOpener);
    } catch (const std::exception& error) {
        parts_.status.write(QStringLiteral("Calculator unavailable: ") + ui::toQString(error.what()));
        co_return;
    }
    // This frame holds the calculator through the shared pointer, so it outlives its dialog and
    // can still be asked whether a result was committed.
    co_await parts_.dialogs.showDialog(calculator->dialog());
    // The pole screen shows the committed values.
    if (calculator->committed() && parts_.record.record().id == recordId && parts_.screens.current() == ScreenId::Pole)
        showPole();
}

}  // namespace pole
