/*
 * Edits one handheld setting in a dialog with either a text box or a list, as the editor for its
 * key asks. Save and dismiss both close the dialog the same way, and a shared flag tells them
 * apart. Afterwards the input is copied out, the dialog is destroyed, a saved value is applied,
 * and the settings screen is rebuilt if it is still the one in view.
 */
#include "App/ui/SettingsRoom.h"

#include "App/HandheldSettingEditor.h"
#include "App/ui/AppServices.h"
#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "Configuration/Folders.h"
#include "Platform/ComPorts.h"
#include "UI/BusyHold.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <memory>
#include <utility>

namespace pole {

QCoro::Task<> SettingsRoom::editHandheldSetting(std::string key) {
    if (parts_.busy.busy() || parts_.dialogs.dialogOpen()) co_return;
    // A local copy, so the reference in the lambda below stays valid as long as the editor does.
    const ComPortFolders folders = parts_.services.portScan.folders;
    const SettingEditor editor =
        settingEditor(key, parts_.inForce.settings(), [&folders] { return listComPorts(folders); });

    ui::ScopedDialog dialog(parts_.dialogs.window());
    dialog->setTitle(ui::toQString(editor.title));
    dialog->setCloseButtonText(QString());
    QWidget* panel = ui::stackPanel(12);
    // Only one of the two is set; the null one tells the code after the dialog which input to
    // read.
    QPointer<QLineEdit> box;
    QPointer<QComboBox> list;
    if (editor.textBox) {
        box = new QLineEdit(ui::toQString(editor.text));
        box->setMaxLength(100);
        box->setMinimumHeight(48);
        box->setAccessibleName(QStringLiteral("Inspector"));
        ui::append(panel, box);
    } else {
        list = new QComboBox;
        for (const std::string& item : editor.items) list->addItem(ui::toQString(item));
        list->setCurrentIndex(editor.selected);
        list->setMinimumHeight(48);
        list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        list->setAccessibleName(ui::toQString(editor.title));
        list->setAccessibleDescription(ui::toQString(editor.title));
        ui::append(panel, list);
    }

    const std::filesystem::path icons = assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized";
    // Both buttons reject the dialog, so its result cannot show which was pressed. The flag is
    // shared with the click handler and can still be read after the dialog is gone.
    auto saved = std::make_shared<bool>(false);
    QPointer<ui::ContentDialog> weak = dialog.pointer();
    ui::GraphicButton* save = ui::graphicButton(icons / "Save Back alt.png", QStringLiteral("Save and go back"), 80);
    // Decided once, from the selection the list starts with.
    save->setEnabled(canSaveSetting(editor));
    // Return anywhere in the dialog saves, as the primary button.
    save->setDefault(true);
    QObject::connect(save, &QPushButton::clicked, save, [weak, saved] {
        *saved = true;
        if (weak) weak->reject();
    });
    ui::GraphicButton* dismiss =
        ui::graphicButton(icons / "dismiss.png", QStringLiteral("Dismiss without saving"), 80);
    QObject::connect(dismiss, &QPushButton::clicked, dismiss, [weak] {
        if (weak) weak->reject();
    });
    // A temporary carrier: ui::columns takes the two buttons over, then the empty panel is
    // deleted.
    QWidget* pair = ui::stackPanel(0, Qt::Horizontal);
    ui::append(pair, save);
    ui::append(pair, dismiss);
    ui::append(panel, ui::columns(pair, {1, 1}, 8));
    delete pair;
    dialog->setContent(panel);

    co_await parts_.dialogs.showDialog(*dialog);
    // Gone only when the window went with it.
    if (!dialog) co_return;
    // Read before the reset below destroys the widgets. A list editor yields an empty text, a text
    // editor yields index -1.
    const std::string text = box ? ui::toUtf8(box->text()) : std::string();
    const int index = list ? list->currentIndex() : -1;
    dialog.reset();

    // The settings are read again here, so the edit goes on top of those in force now, not those
    // from when the dialog opened.
    if (*saved) applySettings(editedSettings(key, parts_.inForce.settings(), text, index, editor));
    // Also runs after a dismissal. The mode is read after applying, so an edit that leaves the
    // handheld mode does not rebuild the handheld screen.
    if (parts_.screens.current() == ScreenId::Settings && parts_.inForce.settings().mode == "Handheld")
        showSettings(false);
}

}  // namespace pole
