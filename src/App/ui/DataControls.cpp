/*
 * Builds a dialog of image switches and one check box that work directly on the settings in force.
 * A change is made on a copy of the live settings, which is handed whole to applySettings at once,
 * so there is no separate save step and dismissing the dialog undoes nothing. The switches read
 * the live settings again afterwards to choose their image and name.
 */
#include "App/ui/SettingsRoom.h"

#include "App/DataControls.h"
#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenParts.h"
#include "Configuration/Folders.h"
#include "UI/BusyHold.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QCheckBox>
#include <QPointer>

#include <functional>
#include <utility>

namespace pole {
namespace {

namespace fs = std::filesystem;

// What a switch works with: the live settings, and how a change is applied.
struct SwitchContext {
    // Held by reference, so a read after `apply` sees the settings in force at that moment and not
    // a snapshot.
    const DeviceSettings& live;
    std::function<void(DeviceSettings)> apply;
};

// One image switch: it shows the live value, and a click saves the other
// value and shows the live value again, which a failed save leaves as it was.
QWidget* dataSwitch(const SwitchContext& context, const fs::path& icons, const DataControl& control) {
    // `setting` is a pointer to a member of DeviceSettings, which lets one function serve each
    // switch.
    const bool on = context.live.*control.setting;
    ui::GraphicButton* button =
        ui::graphicButton(icons / dataControlImage(control, on), ui::toQString(dataControlName(control, on)), 80);
    // The context, icon folder and control are captured by value, since the click comes after the
    // loop variables are gone. Example: with the live value true, the copy gets false; if the
    // change is taken, `now` is false and the image turns, otherwise `now` is still true and the
    // image stays.
    QObject::connect(button, &QPushButton::clicked, button, [context, button, icons, control] {
        DeviceSettings changed = context.live;
        changed.*control.setting = !(context.live.*control.setting);
        context.apply(std::move(changed));
        const bool now = context.live.*control.setting;
        button->setImage(icons / dataControlImage(control, now));
        const QString name = ui::toQString(dataControlName(control, now));
        button->setAccessibleName(name);
        button->setToolTip(name);
    });
    return ui::withNote(button, QString::fromUtf8(control.caption), false);
}

}  // namespace

QCoro::Task<> SettingsRoom::dataControlsDialog() {
    if (parts_.dialogs.dialogOpen() || parts_.busy.busy()) co_return;
    MainWindow* window = parts_.dialogs.window();
    ui::ScopedDialog dialog(window);
    dialog->setTitle(QStringLiteral("Data Controls"));
    dialog->setCloseButtonText(QString());
    // Lifts any minimum so that the maximum width set below can take hold in a narrow window.
    dialog->setMinimumWidth(0);
    const QWidget* root = window->centralWidget() ? window->centralWidget() : window;
    dialog->setMaximumWidth(dataControlsMaximumWidth(root->width()));

    const fs::path icons = assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized";
    // The handler captures this room, so the room has to outlive the dialog.
    const SwitchContext switches{parts_.inForce.settings(),
                                 [this](DeviceSettings changed) { applySettings(std::move(changed)); }};
    QWidget* panel = ui::stackPanel(12);
    for (const std::vector<DataControl>& controls : dataControlRows(parts_.inForce.settings())) {
        QWidget* source = ui::stackPanel(0, Qt::Horizontal);
        for (const DataControl& control : controls) ui::append(source, dataSwitch(switches, icons, control));
        // Three equal columns whatever the row holds.
        ui::append(panel, ui::columns(source, {1, 1, 1}, 8));
        // Deleting a widget deletes its children, so this must come after ui::columns has taken
        // the switches over. `source` only served to gather them.
        delete source;
    }

    const QString methods = QStringLiteral("Accept multiple inspection methods");
    QCheckBox* multiple =
        ui::check(panel, methods, parts_.inForce.settings().acceptMultipleInspectionMethods, [this](bool state) {
            DeviceSettings changed = parts_.inForce.settings();
            // The box passes its new state, so the value is stored as given and not toggled like
            // the switches.
            changed.acceptMultipleInspectionMethods = state;
            applySettings(std::move(changed));
        });
    multiple->setAccessibleName(methods);

    QPointer<ui::ContentDialog> weak = dialog.pointer();
    ui::GraphicButton* dismiss =
        ui::graphicButton(icons / "simple-dismiss.png", QStringLiteral("Dismiss Data Controls"), 80);
    // Rejecting the dialog ends the wait below. The weak pointer makes a click do nothing once the
    // dialog has gone.
    QObject::connect(dismiss, &QPushButton::clicked, dismiss, [weak] {
        if (weak) weak->reject();
    });
    ui::append(panel, ui::withNote(dismiss, QStringLiteral("DISMISS"), false));
    dialog->setContent(panel);

    co_await parts_.dialogs.showDialog(*dialog);
}

}  // namespace pole
