/*
 * Keeps the tablet layout's page and routes command words to the operations behind them. A word
 * from outside enters at requestTabletAction(); on the tablet screen it goes to the page as a
 * leave request, and what the page sends comes back through workspaceCommand(), which takes over
 * the page's record before tabletCommand() runs the word. On other screens it goes straight to
 * tabletCommand(). The page is made once and reused until releaseWorkspace(), and showHome()
 * chooses the screen by the mode in force. Busy and open-dialog checks are repeated along the
 * path, because time may pass between its steps.
 */
#include "App/ui/TabletMode.h"

#include "App/HandheldRecord.h"
#include "App/StartupRecords.h"
#include "App/TabletCommands.h"
#include "App/ui/AppServices.h"
#include "App/ui/Commands.h"
#include "App/ui/Dialogs.h"
#include "App/ui/HomeRoom.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "App/ui/TabletScreen.h"
#include "App/ui/TabletWorkspace.h"
#include "App/ui/TimesheetScreen.h"
#include "App/ui/UnsavedRecord.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Tablet/ui/NativeTabletWorkspace.h"
#include "Timesheet/ui/TimesheetContext.h"
#include "UI/BusyHold.h"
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

std::shared_ptr<ui::TabletWorkspace> makeWorkspace(const TabletMode::Parts& parts,
                                                   const std::function<void(std::string)>& command, HomeRoom& home) {
    // Decided only when the page is made: one made without a database stays the home page until
    // releaseWorkspace(), even if a database is opened later.
    if (!parts.database.get()) return home.homePage(command);
    Database& records = *parts.database.get();
    // The media folder of the records is the one beside their database.
    auto form = std::make_shared<FormWorkspace>(ui::WorkspaceContext{
        [&screens = parts.screens] { return screens.content(); }, parts.dialogs.window(), records,
        parts.inForce.settings(), assetsDirectory(), records.fileName().parent_path(), parts.dialogs.presenter(),
        command, [&busy = parts.busy, &dialogs = parts.dialogs] { return busy.busy() || dialogs.dialogOpen(); },
        {parts.services.documentOpener, parts.services.gpsReceivers, parts.services.fileChooser,
         parts.services.camera}});
    return form;
}

}  // namespace

TabletMode::TabletMode(Parts parts, HomeRoom& home, TabletCalls calls)
    : parts_(parts), home_(home), calls_(std::move(calls)) {}

TabletMode::~TabletMode() = default;

void TabletMode::showTablet() {
    // The page's words are bound to workspaceCommand(), not tabletCommand(), so that its record is
    // taken over before a word runs.
    if (!workspace_)
        workspace_ = makeWorkspace(parts_, [this](std::string word) { workspaceCommand(std::move(word)); }, home_);
    parts_.screens.enter<TabletScreen>(parts_.status, *workspace_);
}

void TabletMode::showHome(std::optional<std::int64_t> recordId) {
    // The window is framed for the mode before the screen is built in it; there may be no window.
    if (parts_.dialogs.window()) parts_.dialogs.window()->applyMode(parts_.inForce.mode());
    if (parts_.inForce.mode() == Mode::Tablet) {
        // The cast gives null when no page is made yet or when the page is the form, and the card
        // is then left alone.
        if (auto* home = dynamic_cast<HomeWorkspace*>(workspace_.get())) home->showCard(recordId);
        showTablet();
        return;
    }
    // The handheld layout has no tablet workspace.
    releaseWorkspace();
    home_.showHome(recordId);
}

void TabletMode::showTimesheet() {
    if (parts_.busy.busy() || parts_.dialogs.dialogOpen()) return;
    try {
        const TimesheetParts sheet{.services = parts_.services,
                                   .dialogs = parts_.dialogs,
                                   .status = parts_.status,
                                   .screens = parts_.screens,
                                   .inForce = parts_.inForce,
                                   .database = parts_.database,
                                   .record = parts_.record,
                                   .busy = parts_.busy};
        parts_.screens.enter<TimesheetScreen>(timesheetContext(sheet, [this] { showHome(std::nullopt); }),
                                              parts_.screens.content(), parts_.inForce.mode() == Mode::Handheld);
    } catch (const std::exception& error) {
        // The exception may have come after the previous screen was left, so home is shown to end
        // on a complete screen.
        diagnostics::logFailure("Timesheet could not open:", 0U, error.what());
        parts_.dialogs.notify(QStringLiteral("Timesheet unavailable"), ui::toQString(error.what()));
        showHome(std::nullopt);
    }
}

void TabletMode::requestTabletAction(std::string word) {
    // Nothing that fails here may reach the event loop.
    try {
        if (parts_.busy.busy() || parts_.dialogs.dialogOpen()) return;
        const ScreenId shown = parts_.screens.current();
        // A word for the screen already shown is dropped here, so it neither asks the page to
        // leave nor builds the timesheet again.
        if (shown == ScreenId::Tablet && word == "records") return;
        if (shown == ScreenId::Timesheet && word == "timesheet") return;
        // The page decides when it can be left. For example, "settings" goes to requestLeave(),
        // comes back from the page through workspaceCommand() and only then reaches
        // tabletSettings.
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
    // Checked again although the callers check too, so that this function keeps the rule by
    // itself.
    if (parts_.busy.busy() || parts_.dialogs.dialogOpen()) return;
    const TabletHandler run = tabletHandler(word);
    if (!run) return;
    // The context is a temporary and the word belongs to this call, so a handler may use them only
    // until it returns; work that goes on later must not refer to either.
    run(TabletCommandContext{.cycleMode = [this] { cycleMode(); },
                             .showTablet = [this] { showTablet(); },
                             .showTimesheet = [this] { showTimesheet(); },
                             .fileOperation = calls_.fileOperation,
                             .exportPdfReport = calls_.exportPdfReport,
                             .clearRecords = calls_.clearRecords,
                             .tabletSettings = calls_.tabletSettings,
                             .syncData = calls_.syncData,
                             .window = parts_.dialogs.window()},
        word);
}

void TabletMode::workspaceCommand(std::string word) {
    if (parts_.busy.busy() || parts_.dialogs.dialogOpen() || !workspace_) return;
    // Must come before the dispatch: cycleMode(), for one, stores or drops what this record holds
    // unsaved.
    parts_.record.replace(workspace_->currentOrNewRecord());
    tabletCommand(std::move(word));
}

Detached TabletMode::cycleMode() {
    if (parts_.busy.busy() || parts_.dialogs.dialogOpen()) co_return;
    // The other layout reads the record from the database.
    const bool released = co_await releaseUnsaved(parts_.record, parts_.dialogs);
    if (!released) co_return;
    DeviceSettings changed = parts_.inForce.settings();
    changed.mode = nextMode(parts_.inForce.settings().mode);
    calls_.applySettings(changed);
    // A refused save has been reported; nothing else changes.
    if (parts_.inForce.settings().mode != changed.mode) co_return;
    // Done after the mode is in force and before showHome(), so the new layout opens on the record
    // chosen from the database. Without a database the current record stays.
    if (Database* records = parts_.database.get())
        parts_.record.replace(modeSwitchRecord(*records, parts_.record.record()));
    showHome(std::nullopt);
}

void TabletMode::releaseWorkspace() {
    workspace_.reset();
}

bool TabletMode::holdClose() {
    const TabletScreen* shown = parts_.screens.shown<TabletScreen>();
    // Nothing is being edited on the tablet screen, so the close need not wait.
    if (!shown || !shown->workspace().isEditing()) return false;
    // With a dialog open no second request is made, but the close still waits. Otherwise, once the
    // page passes "exit" on, the dispatcher closes the window, and with editing over this check no
    // longer holds it.
    if (!parts_.dialogs.dialogOpen()) shown->workspace().requestLeave("exit");
    return true;
}

}  // namespace pole
