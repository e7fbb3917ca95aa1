/*
 * Two coroutines of the workspace state show dialogs over the open record: one for resistance or
 * clearance, one for township, range, section and side. Each fills its boxes from the record,
 * waits for the dialog, and writes only after the primary button and only if the dialog still
 * exists and the workspace has not been released. Measurements are checked in the click handler
 * while the dialog is open, whereas the location group is judged by applyPlss after it closes.
 */
#include "Tablet/FieldEditing.h"
#include "Tablet/FieldKeys.h"
#include "Tablet/ui/NativeTabletWorkspace.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/Widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace pole::ui {
namespace {

// Range 7 with direction "W" gives "7W". A missing number gives an empty text, whatever the
// direction.
std::string plssToken(const std::optional<std::int32_t>& number, const std::string& direction) {
    return number ? std::to_string(*number) + direction : std::string();
}

}  // namespace

QCoro::Task<> NativeTabletWorkspace::State::editMeasurements(std::string key) {
    // Keeps the state alive across the wait, since the code after it and the click handler use its
    // members through this.
    const auto self = shared_from_this();
    const bool resistance = key == "resistance";
    // "resistance" is the name of the dialog, while the value itself is stored under "reading1".
    // Any other key edits "clearance".
    const std::string field = resistance ? "reading1" : "clearance";
    QPointer<ContentDialog> box = dialog(resistance ? QStringLiteral("Resistance testing") : QStringLiteral("Clearance"));
    QWidget* panel = stackPanel(12);
    QLineEdit* value = text(panel, resistance ? QStringLiteral("Resistance") : QStringLiteral("Clearance"),
                            inspectionFieldText(model.record(), field), 6, {}, true, {});
    // The grounding values change only this copy until Accept.
    auto copy = std::make_shared<Inspection>(model.record());
    if (resistance) {
        // The tick is stored as text, "1" or "0"; a missing or different value shows as unticked.
        check(panel, QStringLiteral("Ground wire repair"), inspectionFieldText(*copy, "ground_wire") == "1",
              [copy](bool ticked) { copy->fields["ground_wire"] = ticked ? "1" : "0"; });
        choice(panel, QStringLiteral("Ground rods"), inspectionFieldText(*copy, "ground_rods"), groundingChoices(),
               [copy](std::string chosen) { copy->fields["ground_rods"] = std::move(chosen); }, false);
        choice(panel, QStringLiteral("Guy markers"), inspectionFieldText(*copy, "guy_markers"), groundingChoices(),
               [copy](std::string chosen) { copy->fields["guy_markers"] = std::move(chosen); }, false);
    }
    QLabel* error = wrappedText(QString());
    error->setStyleSheet(QStringLiteral("color: rgb(190, 0, 0);"));
    append(panel, error);
    box->setContent(panel);
    box->setPrimaryButtonText(QStringLiteral("Accept"));
    box->setCloseButtonText(QStringLiteral("Cancel"));
    box->setPrimaryButtonClick([this, box, field, value, error](ContentDialogButtonClickEventArgs& click) {
        const std::string reason = validateFieldValue(model.record(), field, toUtf8(value->text()));
        // With no reason the click goes through, the dialog closes and the wait below ends with
        // Primary.
        if (reason.empty()) return;
        error->setText(toQString(reason));
        // A changing label carries its text for assistive technology.
        error->setAccessibleDescription(error->text());
        // Stops the close, so the user can correct the value. The record is untouched at this
        // point.
        click.cancel = true;
        // The dialog grows to show the whole message once it is laid out.
        QMetaObject::invokeMethod(
            error,
            [box] {
                if (box) box->adjustSize();
            },
            Qt::QueuedConnection);
    });
    const ContentDialogResult result = co_await context.showDialog(*box);
    // The pointer is null if the dialog was destroyed during the wait, and value would then be
    // gone with it.
    if (result == ContentDialogResult::Primary && box && !released) {
        // The value goes straight into the record's fields. It passed validateFieldValue in the
        // click handler, so it isn't checked again.
        model.record().fields[field] = toUtf8(value->text());
        if (resistance) {
            // The grounding values are taken over together, from the copy the callbacks changed.
            // The clearance form skips this, as it has no controls for them.
            for (const char* grounding : {"ground_wire", "ground_rods", "guy_markers"})
                model.record().fields[grounding] = inspectionFieldText(*copy, grounding);
        }
    }
    // Runs on cancel as well, so the dialog is disposed of on either path.
    if (box) box->deleteLater();
}

QCoro::Task<> NativeTabletWorkspace::State::editPlss() {
    // Holds the state until the coroutine ends, including the wait for the message at the end.
    const auto self = shared_from_this();
    QPointer<ContentDialog> box = dialog(toQString(fieldCaption("plss")));
    QWidget* panel = stackPanel(12);
    const Header& header = model.record().header;
    QLineEdit* township = text(panel, QStringLiteral("Township"),
                               plssToken(header.township, header.township_direction), 4, {}, false, {});
    QLineEdit* range =
        text(panel, QStringLiteral("Range"), plssToken(header.range_number, header.range_direction), 4, {}, false, {});
    QLineEdit* section = text(panel, QStringLiteral("Section"),
                              header.section ? std::to_string(*header.section) : std::string(), 2, {}, true, {});
    QComboBox* side = choice(panel, QStringLiteral("Side"), header.side, sideChoices(), {}, false);
    const auto checkGroup = [township, range, section, side] {
        const bool complete =
            parsePlssGroup(toUtf8(township->text()), toUtf8(range->text()), toUtf8(section->text())).complete();
        // A side counts only with a complete group. When one of the three texts stops parsing, the
        // choice is locked and goes back to its first entry.
        side->setEnabled(complete);
        if (!complete) side->setCurrentIndex(0);
    };
    // Sets the starting state of the side, before any text has changed.
    checkGroup();
    for (QLineEdit* each : {township, range, section}) QObject::connect(each, &QLineEdit::textChanged, box, checkGroup);
    box->setContent(panel);
    box->setPrimaryButtonText(QStringLiteral("COMMIT"));
    box->setCloseButtonText(QStringLiteral("DISMISS"));
    const ContentDialogResult result = co_await context.showDialog(*box);
    if (result != ContentDialogResult::Primary || !box || released) {
        // The dialog may still exist after a dismissal or a release, so it is deleted here before
        // leaving.
        if (box) box->deleteLater();
        co_return;
    }
    // An index of -1 means nothing is chosen; that and a locked choice both give an empty side.
    const std::string sideText = side->isEnabled() && side->currentIndex() >= 0 ? toUtf8(side->currentText()) : "";
    // The result is kept until the dialog has been scheduled for deletion, so the message isn't
    // tied to it. The texts have to be read before that.
    const bool applied =
        applyPlss(model.record(), toUtf8(township->text()), toUtf8(range->text()), toUtf8(section->text()), sideText);
    box->deleteLater();
    if (!applied) co_await messageAsync(QString::fromLatin1(incompletePlssMessage));
}

}  // namespace pole::ui
