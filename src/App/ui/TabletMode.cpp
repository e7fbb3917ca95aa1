#include "App/ui/TabletMode.h"

#include "App/StartupRecords.h"
#include "App/TabletCommands.h"
#include "App/ui/Commands.h"
#include "App/ui/HomeRoom.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/TabletScreen.h"
#include "App/ui/TabletWorkspace.h"
#include "App/ui/TimesheetScreen.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Tablet/ui/NativeTabletWorkspace.h"
#include "Timesheet/ui/TimesheetContext.h"
#include "UI/ui/Widgets.h"

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace pole {
namespace {

// The tablet form behind the application's workspace slot.
class FormWorkspace : public ui::TabletWorkspace {
public:
    explicit FormWorkspace(ui::WorkspaceContext context) : form_(std::move(context)) {}
    void render() override { form_.render(); }
    Inspection currentOrNewRecord() const override { return form_.currentOrNewRecord(); }
    std::optional<Inspection> currentRecord() const override { return form_.currentRecord(); }
    bool isEditing() const override { return form_.isEditing(); }
    void requestLeave(std::string word) override { form_.requestLeave(std::move(word)); }

private:
    ui::NativeTabletWorkspace form_;
};

std::shared_ptr<ui::TabletWorkspace> makeWorkspace(ScreenContext& context,
                                                   const std::function<void(std::string)>& command, HomeRoom& home) {
    if (!context.database()) return home.homePage(command);
    // The media folder of the records is the one beside their database.
    auto form = std::make_shared<FormWorkspace>(ui::WorkspaceContext{
        [&context] { return context.screens().content(); }, context.window(), *context.database(), context.settings(),
        assetsDirectory(), context.database()->fileName().parent_path(), context.presenter(),
        command, [&context] { return context.busy() || context.dialogOpen(); },
        {context.services().documentOpener, context.services().gpsReceivers, context.services().fileChooser,
         context.services().camera}});
    return form;
}

}  // namespace

TabletMode::TabletMode(ScreenContext& context, HomeRoom& home, TabletCalls calls)
    : context_(context), home_(home), calls_(std::move(calls)) {}

TabletMode::~TabletMode() = default;

void TabletMode::showTablet() {
    if (!workspace_)
        workspace_ = makeWorkspace(context_, [this](std::string word) { workspaceCommand(std::move(word)); }, home_);
    context_.screens().enter<TabletScreen>(context_.status(), *workspace_);
}

void TabletMode::showHome(std::optional<std::int64_t> recordId) {
    if (context_.window()) context_.window()->applyMode(context_.mode());
    if (context_.mode() == Mode::Tablet) {
        if (auto* home = dynamic_cast<HomeWorkspace*>(workspace_.get())) home->showCard(recordId);
        showTablet();
        return;
    }
    // The handheld layout has no tablet workspace.
    releaseWorkspace();
    home_.showHome(recordId);
}

void TabletMode::showTimesheet() {
    if (context_.busy() || context_.dialogOpen()) return;
    try {
        context_.screens().enter<TimesheetScreen>(timesheetContext(context_, [this] { showHome(std::nullopt); }),
                                                  context_.screens().content(),
                                                  context_.mode() == Mode::Handheld);
    } catch (const std::exception& error) {
        diagnostics::logFailure("Timesheet could not open:", 0U, error.what());
        context_.notify(QStringLiteral("Timesheet unavailable"), ui::toQString(error.what()));
        showHome(std::nullopt);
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
        reportUnhandledException(std::current_exception());
    }
}

void TabletMode::tabletCommand(std::string word) {
    if (context_.busy() || context_.dialogOpen()) return;
    const TabletHandler run = tabletHandler(word);
    if (!run) return;
    run(TabletCommandContext{.cycleMode = [this] { cycleMode(); },
                             .showTablet = [this] { showTablet(); },
                             .showTimesheet = [this] { showTimesheet(); },
                             .fileOperation = calls_.fileOperation,
                             .exportPdfReport = calls_.exportPdfReport,
                             .clearRecords = calls_.clearRecords,
                             .tabletSettings = calls_.tabletSettings,
                             .syncData = calls_.syncData,
                             .window = context_.window()},
        word);
}

void TabletMode::workspaceCommand(std::string word) {
    if (context_.busy() || context_.dialogOpen() || !workspace_) return;
    context_.setCurrent(workspace_->currentOrNewRecord());
    tabletCommand(std::move(word));
}

void TabletMode::cycleMode() {
    if (context_.busy() || context_.dialogOpen()) return;
    DeviceSettings changed = context_.settings();
    changed.mode = nextMode(context_.settings().mode);
    calls_.applySettings(changed);
    // A refused save has been reported; nothing else changes.
    if (context_.settings().mode != changed.mode) return;
    if (context_.database()) context_.setCurrent(modeSwitchRecord(*context_.database(), context_.current()));
    showHome(std::nullopt);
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
