#include "App/ui/SettingsRoom.h"

#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenParts.h"
#include "UI/BusyHold.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QPointer>
#include <QRadioButton>

#include <array>
#include <utility>

namespace pole {
namespace {

struct Layout {
    const char* value;
    const char* caption;
};

constexpr std::array<Layout, 2> layouts = {{{"Legacy", "Legacy"}, {"WRZN", "w/ PARTIAL"}}};

}  // namespace

QCoro::Task<> SettingsRoom::reportLayoutDialog() {
    if (parts_.dialogs.dialogOpen() || parts_.busy.busy()) co_return;
    ui::ScopedDialog dialog(parts_.dialogs.window());
    dialog->setTitle(QStringLiteral("Report Layout"));
    dialog->setCloseButtonText(QStringLiteral("Dismiss"));
    QWidget* panel = ui::stackPanel(12);
    for (const Layout& layout : layouts) {
        auto* choice = new ui::RowRadioButton(QString::fromUtf8(layout.caption));
        choice->setAccessibleName(choice->text());
        choice->setMinimumHeight(48);
        choice->setChecked(parts_.inForce.settings().reportLayout == layout.value);
        const std::string value = layout.value;
        QObject::connect(choice, &QRadioButton::toggled, choice, [this, choice, value](bool checked) {
            if (!checked) return;
            DeviceSettings changed = parts_.inForce.settings();
            changed.reportLayout = value;
            applySettings(std::move(changed));
            if (parts_.inForce.settings().reportLayout == value) return;
            // Refused: the choice shows unchecked again.
            choice->setAutoExclusive(false);
            choice->setChecked(false);
            choice->setAutoExclusive(true);
        });
        ui::append(panel, choice);
    }
    dialog->setContent(panel);
    co_await parts_.dialogs.showDialog(*dialog);
}

}  // namespace pole
