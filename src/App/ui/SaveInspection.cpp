#include "App/ui/App.h"
#include "Entry/SaveStatus.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

#include <stdexcept>

namespace pole {

bool App::saveCurrentInspection() {
    try {
        if (!database) throw std::runtime_error("Local records are not open.");
        database->saveInspection(current);
        if (statusText) statusText->setText(ui::toQString(savedStatusText(current)));
        return true;
    } catch (const std::exception& error) {
        if (statusText) statusText->setText(QStringLiteral("Save failed: ") + ui::toQString(error.what()));
        if (screens.current() == ScreenId::Home) notify(QStringLiteral("Save failed"), ui::toQString(error.what()));
        return false;
    }
}

}  // namespace pole
