/*
 * Reads the abbreviation list from the assets folder and shows it as a picker in a dialog tied to
 * the given notes field. The list is read before the dialog is built, so a failed read ends in a
 * message and no empty dialog appears.
 */
#include "App/ui/CommentAbbreviations.h"

#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Catalogs.h"
#include "Configuration/Folders.h"
#include "Documentation/ui/DialogOutcome.h"
#include "Entry/ui/AbbreviationPicker.h"
#include "Entry/ui/NotesBox.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

namespace pole {

Detached commentAbbreviationsDialog(Dialogs& dialogs, QPointer<QPlainTextEdit> comments) {
    if (dialogs.dialogOpen()) co_return;
    std::vector<config::CommentAbbreviation> entries;
    try {
        entries = config::readCommentAbbreviations(assetsDirectory() / "comment-abbrv.xml");
    } catch (const std::exception& error) {
        dialogs.notify(QStringLiteral("Comment abbreviations"), ui::toQString(error.what()));
        co_return;
    }
    ui::ScopedDialog dialog(dialogs.window());
    dialog->setTitle(QStringLiteral("ABBREVIATIONS"));
    dialog->setCloseButtonText(QStringLiteral("Dismiss"));
    // The picker gets the window height less 200, so 768 gives 568; 450 serves when there is no
    // window.
    const int height = dialogs.window() ? dialogs.window()->height() - 200 : 450;
    dialog->setContent(ui::abbreviationPicker(entries, qobject_cast<ui::NotesBox*>(comments.data()), height));
    co_await dialogs.showDialog(*dialog);
}

}  // namespace pole
