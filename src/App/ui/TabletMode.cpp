#include "App/ui/TabletMode.h"

#include "App/StartupRecords.h"
#include "App/TabletCommands.h"
#include "App/ui/Commands.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/TabletScreen.h"
#include "App/ui/TabletWorkspace.h"
#include "App/ui/TimesheetScreen.h"
#include "Configuration/Diagnostics.h"
#include "UI/ui/Widgets.h"

#include <exception>
#include <utility>

namespace pole {

TabletMode::TabletMode(ScreenContext& context, IntegrityIndicator& integrity)
    : context_(context), integrity_(integrity) {}

TabletMode::~TabletMode() = default;

void TabletMode::showTablet() {
    context_.screens().enter<TabletScreen>(context_, workspace_, integrity_);
}

void TabletMode::showHome(std::optional<std::int64_t> recordId) {
    if (auto* home = dynamic_cast<HomeWorkspace*>(workspace_.get())) home->showCard(recordId);
    showTablet();
}

void TabletMode::showTimesheet() {
    if (context_.busy() || context_.dialogOpen()) return;
    try {
        context_.screens().enter<TimesheetScreen>(context_);
    } catch (const std::exception& error) {
        diagnostics::logFailure("Timesheet could not open:", 0U, error.what());
        context_.notify(QStringLiteral("Timesheet unavailable"), ui::toQString(error.what()));
        context_.navigator().showHome();
    }
}

void TabletMode::requestTabletAction(std::string word) {
    // Nothing that fails here may reach the event loop.
    try {
        if (context_.busy() || context_.dialogOpen()) return;
        const ScreenId shown = context_.screens().current();
        if (shown == ScreenId::Tablet && word == "records") return;
        if (shown == ScreenId::Timesheet && word == "timesheet") return;
        if (shown == ScreenId::Tablet && workspace_) {
            workspace_->requestLeave(std::move(word));
            return;
        }
        tabletCommand(std::move(word));
    } catch (...) {
        ui::reportUnhandledException(std::current_exception());
    }
}

void TabletMode::tabletCommand(std::string word) {
    if (context_.busy() || context_.dialogOpen()) return;
    if (const TabletHandler run = tabletHandler(word)) run(context_, word);
}

void TabletMode::cycleMode() {
    if (context_.busy() || context_.dialogOpen()) return;
    DeviceSettings changed = context_.settings();
    changed.mode = nextMode(context_.settings().mode);
    context_.actions().applySettings(changed);
    // A refused save has been reported; nothing else changes.
    if (context_.settings().mode != changed.mode) return;
    if (context_.database()) context_.setCurrent(modeSwitchRecord(*context_.database(), context_.current()));
    context_.navigator().showHome();
}

void TabletMode::releaseWorkspace() {
    workspace_.reset();
}

bool TabletMode::holdClose() {
    const TabletScreen* shown = context_.screens().shown<TabletScreen>();
    if (!shown || !shown->workspace().isEditing()) return false;
    if (!context_.dialogOpen()) shown->workspace().requestLeave("exit");
    return true;
}

}  // namespace pole
