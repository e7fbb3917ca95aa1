#include "App/ui/App.h"
#include "Entry/SaveStatus.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

#include <stdexcept>

namespace pole {

bool App::saveCurrentInspection() {
    try {
        if (!database()) throw std::runtime_error("Local records are not open.");
        database()->saveInspection(current());
        status().write(ui::toQString(savedStatusText(current())));
        return true;
    } catch (const std::exception& error) {
        // Shown also where the screen hides the line (NOTES): the change was not kept.
        status().show(QStringLiteral("Save failed: ") + ui::toQString(error.what()));
        if (screens().current() == ScreenId::Home) notify(QStringLiteral("Save failed"), ui::toQString(error.what()));
        return false;
    }
}

}  // namespace pole
