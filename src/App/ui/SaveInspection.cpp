#include "App/ui/RecordEntry.h"
#include "App/ui/ScreenContext.h"
#include "Entry/SaveStatus.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

#include <stdexcept>

namespace pole {

bool RecordEntry::saveCurrentInspection() {
    try {
        if (!context_.database()) throw std::runtime_error("Local records are not open.");
        context_.database()->saveInspection(context_.current());
        context_.status().write(ui::toQString(savedStatusText(context_.current())));
        return true;
    } catch (const std::exception& error) {
        // Shown also where the screen hides the line (NOTES): the change was not kept.
        context_.status().show(QStringLiteral("Save failed: ") + ui::toQString(error.what()));
        if (context_.screens().current() == ScreenId::Home)
            context_.notify(QStringLiteral("Save failed"), ui::toQString(error.what()));
        return false;
    }
}

}  // namespace pole
