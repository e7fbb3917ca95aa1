#include "App/ui/SettingsRoom.h"

#include "App/ui/MainWindow.h"
#include "App/ui/ScreenContext.h"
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
    if (context_.dialogOpen() || context_.busy()) co_return;
    ui::ScopedDialog dialog(context_.window());
    dialog->setTitle(QStringLiteral("Report Layout"));
    dialog->setCloseButtonText(QStringLiteral("Dismiss"));
    QWidget* panel = ui::stackPanel(12);
    for (const Layout& layout : layouts) {
        auto* choice = new ui::RowRadioButton(QString::fromUtf8(layout.caption));
        choice->setAccessibleName(choice->text());
        choice->setMinimumHeight(48);
        choice->setChecked(context_.settings().reportLayout == layout.value);
        const std::string value = layout.value;
        QObject::connect(choice, &QRadioButton::toggled, choice, [this, choice, value](bool checked) {
            if (!checked) return;
            DeviceSettings changed = context_.settings();
            changed.reportLayout = value;
            applySettings(std::move(changed));
            if (context_.settings().reportLayout == value) return;
            // Refused: the choice shows unchecked again.
            choice->setAutoExclusive(false);
            choice->setChecked(false);
            choice->setAutoExclusive(true);
        });
        ui::append(panel, choice);
    }
    dialog->setContent(panel);
    co_await context_.showDialog(*dialog);
}

}  // namespace pole
