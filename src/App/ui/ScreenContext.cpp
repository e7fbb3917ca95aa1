#include "App/ui/ScreenContext.h"

#include "UI/ui/Widgets.h"

#include <utility>

namespace pole {

void ScreenContext::StatusReport::saved(const std::string& text) {
    status_.write(ui::toQString(text));
}

// Shown also where the screen hides the line (NOTES): the change was not kept.
void ScreenContext::StatusReport::failed(const std::string& reason, bool repeated) {
    status_.show(QStringLiteral("Save failed: ") + ui::toQString(reason));
    if (!repeated && screens_.current() == ScreenId::Home)
        dialogs_.notify(QStringLiteral("Save failed"), ui::toQString(reason));
}

ScreenContext::ScreenContext(AppServices given, SyncState syncState)
    : services_(std::move(given)),
      screens_({status_, dialogs_, inForce_, std::move(syncState.configured), std::move(syncState.disabled)}) {}

ScreenContext::~ScreenContext() = default;

}  // namespace pole
