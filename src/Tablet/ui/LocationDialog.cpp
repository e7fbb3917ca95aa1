/*
 * A dialog edits the township, range, section and side of the open record as one group. The boxes
 * are filled from the record's header, the side can be chosen only while the other three parse as
 * complete, and the model is written once, after the primary button. If the model refuses the
 * group, a message follows the closed dialog.
 */
#include "Tablet/ui/LocationDialog.h"

#include "Entry/HeaderForm.h"
#include "Tablet/FieldEditing.h"
#include "Tablet/FieldKeys.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QComboBox>
#include <QLineEdit>

namespace pole::ui {
namespace {

// Township 12 with direction "N" gives "12N"; without a number the direction is left out too.
std::string plssToken(const std::optional<std::int32_t>& number, const std::string& direction) {
    return number ? std::to_string(*number) + direction : std::string();
}

}  // namespace

LocationDialog::LocationDialog(EditorHost host, PlssEdits& model) : host_(std::move(host)), model_(model) {}

QCoro::Task<> LocationDialog::run() {
    ScopedDialog box = editorDialog(host_, toQString(fieldCaption("plss")));
    QWidget* panel = stackPanel(12);
    const Header& header = model_.record().header;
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
        side->setEnabled(complete);
        if (!complete) side->setCurrentIndex(0);
    };
    // Called once by hand, because textChanged reports only later edits.
    checkGroup();
    for (QLineEdit* each : {township, range, section}) QObject::connect(each, &QLineEdit::textChanged, box, checkGroup);
    box->setContent(panel);
    box->setPrimaryButtonText(QStringLiteral("COMMIT"));
    box->setCloseButtonText(QStringLiteral("DISMISS"));
    // Return in a text box commits.
    box->setDefaultButton(ContentDialogButton::Primary);
    const ContentDialogResult result = co_await host_.showDialog(*box);
    // The dialog or its host may have gone during the wait, so this is tested before the text
    // boxes are read.
    if (result != ContentDialogResult::Primary || !box || host_.released()) {
        co_return;
    }
    // A disabled or unselected side is passed as empty.
    const std::string sideText = side->isEnabled() && side->currentIndex() >= 0 ? toUtf8(side->currentText()) : "";
    const bool applied =
        model_.setPlss(toUtf8(township->text()), toUtf8(range->text()), toUtf8(section->text()), sideText);
    // The boxes belong to the dialog, so their texts are read before it is let go.
    box.reset();
    if (!applied) co_await host_.message(QString::fromLatin1(incompletePlssMessage));
}

}  // namespace pole::ui
