#include "App/ui/App.h"

#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "Records/Inspection.h"
#include "Records/NumericEntry.h"
#include "UI/ui/NumericDialog.h"
#include "UI/ui/VirtualKeyboard.h"

#include <QLabel>
#include <QWidget>

namespace pole {

QWidget* App::createMainKeyboard() {
    keyboard = new ui::VirtualKeyboard(keyboardDismissIcon());
    if (QWidget* page = screens.pageHost()) keyboard->watch(page);
    applyKeyboardSetting();
    return keyboard->root();
}

void App::applyKeyboardSetting() {
    if (!keyboard) return;
    const bool on = settings.virtualKeyboardEnabled && mode == Mode::Handheld;
    keyboard->setEnabled(on);
    if (!on) keyboard->hide();
}

QCoro::Task<std::optional<QString>> App::numericDialog(const Inspection& record, std::string key, QString title,
                                                       std::shared_ptr<bool> estimate) {
    NumericEntry entry(record, key);
    return ui::showNumericDialog(
        std::move(entry), std::move(key), std::move(title), window.get(), presenter(),
        [this](const QString& text) { status.write(text); },
        std::move(estimate));
}

QCoro::Task<std::optional<QString>> App::hoursDialog(std::string hours, QString title) {
    Inspection record;
    record.fields["timesheet_hours"] = std::move(hours);
    return numericDialog(record, "timesheet_hours", std::move(title), nullptr);
}

}  // namespace pole
