/*
 * Builds the handheld home screen: a branded band, the start button, the card of one record with
 * its navigation, and the ways to the other screens. A model computed from the current record and
 * the list of all records decides which record is shown and which buttons are visible or enabled.
 * The buttons do not change the screen in place; PREV and NEXT ask for a new home screen with
 * another record id. Opening a saved record first settles unsaved changes, then replaces the
 * current record.
 */
#include "App/ui/HomeScreen.h"

#include "App/HandheldRecord.h"
#include "App/HomeModel.h"
#include "App/ui/Dialogs.h"
#include "App/ui/HomeWidgets.h"
#include "App/ui/IntegrityIndicator.h"
#include "App/ui/MainWindow.h"
#include "App/ui/RecordCards.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "App/ui/TabletScreen.h"
#include "App/ui/UnsavedRecord.h"
#include "Configuration/CompanyBranding.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Records/HeaderRules.h"
#include "UI/BusyHold.h"
#include "UI/Detached.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QLayout>
#include <QScrollArea>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace pole {
namespace {

// Logo and name are replaced together, so one company's name does not appear beside another's
// logo.
struct Branding {
    std::filesystem::path logo;
    QString name;
};

// The company logo and name when branding is on and its logo exists,
// else the program's own.
Branding homeBranding() {
    // The program's own branding is the starting value, and it is replaced only after every check
    // has passed. Each early return or exception therefore leaves it whole.
    Branding branding{assetsDirectory() / "fenwoldLogo_Color.png", QStringLiteral("Fenwold")};
    try {
        const std::filesystem::path file = config::companyBrandingPath();
        if (file.empty()) return branding;
        const config::Company company = config::readCompanyBranding(file);
        if (company.enabled && !company.logo.empty()) {
            // The logo is looked up beside the branding file: "conf/brand.xml" naming "logo.png"
            // gives "conf/logo.png".
            const std::filesystem::path candidate = file.parent_path() / company.logo;
            std::error_code error;
            const auto status = std::filesystem::status(candidate, error);
            // A missing logo is an ordinary case and quietly keeps the default. Other errors, such
            // as a denied folder, are thrown so that the handler below logs them.
            if (error && error != std::errc::no_such_file_or_directory) {
                throw std::filesystem::filesystem_error("Cannot read the company logo", candidate, error);
            }
            if (std::filesystem::is_regular_file(status)) branding = {candidate, ui::toQString(company.name)};
        }
    } catch (const std::exception& error) {
        // Branding is decoration, so a failure is logged and the home screen still opens.
        diagnostics::log(std::string("Home branding unavailable: ") + error.what());
    }
    return branding;
}

std::filesystem::path homeIconFolder() {
    return assetsDirectory() / "icons" / "handheld" / "homescreen" / "optimized";
}

// An image button of the home screen with an optional label under it.
QWidget* homeGraphic(const HomeButton& shown, std::function<void()> action, const QString& label, bool enabled,
                     bool large) {
    QWidget* panel = ui::stackPanel(2);
    auto* button = new ui::HomeImageButton(homeIconFolder() / shown.image, large);
    button->setEnabled(enabled);
    const QString caption = ui::toQString(shown.caption);
    button->setAccessibleName(caption);
    button->setAccessibleDescription(ui::toQString(shown.description));
    button->setToolTip(caption);
    // The action may be an empty function, and calling one would throw std::bad_function_call,
    // hence the check inside the click.
    QObject::connect(button, &QPushButton::clicked, button, reporting([action = std::move(action)] {
        if (action) action();
    }));
    ui::append(panel, button);
    if (!label.isEmpty()) {
        auto* text = new QLabel(label);
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignHCenter);
        text->setStyleSheet("color: #000000;");
        ui::append(panel, text);
    }
    return panel;
}

// The mode button of the header band: the layout shown, and a click
// switches to the other one.
QWidget* handheldBadge(const HomeContext& context) {
    // The click sends a command word to the call for tablet actions instead of setting the mode
    // here.
    QWidget* button = ui::modeIcon(
        assetsDirectory(), std::string(modeText(context.mode)),
        [request = context.calls.requestTabletAction] { request("cycle-mode"); }, 32);
    // The 32 px image inside a target a fingertip can hit.
    button->setFixedSize(48, 48);
    return button;
}

// Moves the panel's children into one row of equal columns.
QWidget* panelRow(QWidget* panel) {
    // Three weights give three equal columns. The panel passed in is deleted once its children
    // have moved, so the caller must go on with the returned widget only.
    QWidget* columns = ui::columns(panel, {1, 1, 1}, 8);
    delete panel;
    return columns;
}

// The start button: the header screen while the header needs entries;
// else a new draft from a completed record, or the draft itself, saved and
// opened on the pole screen.
void startInspection(const HomeContext& context) {
    const Inspection& current = context.record;
    // Any message means the header is incomplete, so the crew is sent there before a draft is
    // begun or saved.
    if (!validateRecordHeader(current, false).empty()) {
        context.calls.showHeader();
        return;
    }
    try {
        // Id 0 begins a record without a source. A record with id 7 that is no longer a draft
        // begins a new one from 7, while draft 7 skips this step and is continued.
        if (current.id == 0 || current.status != InspectionStatus::Draft)
            context.begin(current.id != 0 ? std::optional(current.id) : std::nullopt);
        // When saving fails the home screen stays, so the pole screen is not opened on an unsaved
        // record.
        if (context.calls.saveCurrentInspection()) context.calls.showPole();
    } catch (const std::exception& error) {
        context.notify(QStringLiteral("Cannot create inspection"), ui::toQString(error.what()));
    }
}

// EDIT: the shown record becomes the current one.
Detached editRecord(HomeContext context, std::optional<std::int64_t> recordId) {
    // Context and id are taken by value, which keeps them in the coroutine's frame: the home
    // screen and its button may be gone when a wait ends.
    if (!recordId) co_return;
    // Asked at the click, not when the screen was built, because a GPS or camera operation may
    // have started since.
    if (context.busy()) {
        context.notify(QStringLiteral("Please wait"),
                       QStringLiteral("Wait for the current GPS or camera operation to finish."));
        co_return;
    }
    try {
        const bool opened = co_await context.open(*recordId);
        // False means the unsaved record was not released, so the home screen stays without a
        // message.
        if (!opened) co_return;
        context.calls.showPole();
    } catch (const std::exception& error) {
        context.notify(QStringLiteral("Cannot open record"), ui::toQString(error.what()));
    }
}

// The saved record `id` becomes the current one, once what the current one
// holds unsaved is stored or dropped by the crew's choice.
QCoro::Task<bool> openSaved(HandheldRecord& owner, Dialogs& dialogs, const OpenDatabase& database, std::int64_t id) {
    // This may wait for the crew's answer. The owner, the dialogs and the database are references
    // and must outlive that wait.
    const bool released = co_await releaseUnsaved(owner, dialogs);
    if (!released) co_return false;
    // Fetched after the wait, so the pointer is the one valid now and not one from before the
    // question.
    Database* records = database.get();
    if (!records) throw std::runtime_error("Local records are not open.");
    // The record is loaded in full before it replaces the current one; if loading throws, the
    // current record stays as it was.
    owner.replace(records->loadInspection(id));
    co_return true;
}

}  // namespace

// Gathers what the home screen needs from the shared parts. The lambdas bind to the objects the
// parts refer to, not to the parts structure itself, so that structure may go while those objects
// must stay. The values are given by position and have to follow the order of the members of
// HomeContext. Database and busy state are functions because they are asked again at each use.
HomeContext homeContext(const HomeParts& parts, const HomeCalls& calls) {
    return HomeContext{
        parts.screens.content(),
        parts.screens.scroller(),
        parts.dialogs.window(),
        parts.record.record(),
        [&owner = parts.record](std::optional<std::int64_t> source) { owner.begin(source, {}); },
        [&owner = parts.record, &dialogs = parts.dialogs, &database = parts.database](std::int64_t id) {
            return openSaved(owner, dialogs, database, id);
        },
        parts.inForce.settings(),
        parts.inForce.mode(),
        [&database = parts.database] { return database.get(); },
        [&busy = parts.busy] { return busy.busy(); },
        [&dialogs = parts.dialogs](const QString& title, const QString& text) { dialogs.notify(title, text); },
        calls,
    };
}

// The buttons capture copies of the calls, never the screen, which the
// screens they open release.
HomeScreen::HomeScreen(HomeContext context, IntegrityIndicator& integrity, std::optional<std::int64_t> recordId)
    : integrity_(integrity) {
    // Checked before any widget is made, so nothing half built is left in the content panel.
    Database* database = context.database();
    if (!database) throw std::runtime_error("Local records are not open.");
    const HomeCalls& calls = context.calls;

    const std::string headerMessages = validateRecordHeader(context.record, false);
    // Ids and statuses of every record; in full only the one on the card.
    const HomeModel model = homeModel(context.record, listRecords(database->connection()), recordId,
                                      context.settings.inspector, headerMessages);
    std::optional<Inspection> shown;
    // With no selected record, the card further down is built from a null pointer.
    if (const auto id = model.navigation.selectedId()) shown = database->loadInspection(*id);

    auto* panel = ui::stackPanel(12);
    panel->setObjectName("homePanel");
    const Branding branding = homeBranding();
    // The panel is indented by 14; the logo alone starts at the left edge.
    auto* band =
        new ui::HomeBand(branding.logo, branding.name, integrity.mark(context.window), handheldBadge(context), 14);
    ui::append(panel, band);

    auto* rows = ui::stackPanel(12);
    // The left margin of 14 matches the indent given to the band, which lines the rows up with it.
    rows->layout()->setContentsMargins(14, 0, 0, 0);
    QFont taglineFont;
    taglineFont.setPixelSize(20);
    taglineFont.setBold(true);
    auto* tagline = new ui::FittedText(QStringLiteral("NOTED OBSERVATIONS\nRECORDS AND VERIFICATION"), taglineFont);
    tagline->setObjectName("tagline");
    ui::append(rows, tagline);

    QWidget* start = homeGraphic(model.start, [context] { startInspection(context); }, QString(), true, true);
    start->setVisible(model.start.shown);
    ui::append(rows, start);

    auto* count = ui::wrappedText(ui::toQString(model.recordsLine));
    count->setObjectName("recordCount");
    count->setStyleSheet("color: #000000;");
    ui::append(rows, count);
    // Stays empty when no record is shown. Otherwise it copies the id, the uuid and the pole
    // number, because the loaded record is local to this constructor while the click comes later.
    // The model's id for after the deletion is passed along with them.
    std::function<void()> deleteShown;
    if (shown) {
        deleteShown = [deleteRecord = calls.deleteRecord, id = shown->id, uuid = shown->uuid,
                       pole = shown->pole_number,
                       after = model.afterDeleteId] { deleteRecord(id, uuid, pole, after); };
    }
    ui::append(rows, ui::recordSummary(shown ? &*shown : nullptr, std::move(deleteShown)));

    // The outer reference is used only during construction; each button keeps its own copy of
    // showHome and of its target. Without a target, as for PREV at the end of the list, a click
    // does nothing.
    const auto showRecord = [&calls](std::optional<std::int64_t> id) {
        return [showHome = calls.showHome, id] {
            if (id) showHome(id);
        };
    };
    auto* navigation = ui::stackPanel(0);
    ui::append(navigation, homeGraphic(model.previous, showRecord(model.previous.target), QStringLiteral("PREV"),
                                       model.previous.enabled, false));
    // Holds a copy of the whole context, since the edit may go on after this screen has been
    // released.
    QWidget* edit = homeGraphic(model.edit, [context, id = model.edit.target] { editRecord(context, id); },
                                QStringLiteral("EDIT"), model.edit.enabled, false);
    ui::append(navigation, edit);
    ui::append(navigation, homeGraphic(model.next, showRecord(model.next.target), QStringLiteral("NEXT"),
                                       model.next.enabled, false));
    QWidget* navigationRow = panelRow(navigation);
    edit->setVisible(model.edit.shown);
    ui::append(rows, navigationRow);

    auto* places = ui::stackPanel(0);
    ui::append(places, homeGraphic(model.header, calls.showHeader, QStringLiteral("HEADER"),
                                   true, false));
    ui::append(places, homeGraphic(HomeButton{"file.png", "File", "", true, true, std::nullopt},
                                   calls.showFiles, QStringLiteral("FILE"), true, false));
    // False is bound here because the button's action takes no argument.
    ui::append(places, homeGraphic(model.settings, [showSettings = calls.showSettings] { showSettings(false); },
                                   QStringLiteral("SETTINGS"), true, false));
    ui::append(rows, panelRow(places));

    // Asks the window to close rather than quitting, so its close event still runs and can refuse.
    // The guarded pointer turns the click into nothing once the window is gone.
    ui::append(rows, homeGraphic(
                         HomeButton{"exit.png", "Exit", "", true, true, std::nullopt},
                         [window = QPointer<QWidget>(context.window)] {
                             if (window) window->close();
                         },
                         QString(), true, true));
    ui::append(panel, rows);
    // The stretch takes up the spare height below the rows. The cast relies on stackPanel giving
    // its panel a box layout.
    static_cast<QBoxLayout*>(panel->layout())->addStretch(1);

    auto* fill = new QWidget;
    fill->setObjectName("homeLayout");
    auto* fillLayout = new QVBoxLayout(fill);
    fillLayout->setContentsMargins(0, 0, 0, 0);
    fillLayout->addWidget(panel, 0, Qt::AlignTop);
    fill_ = fill;
    QScrollArea* scroller = context.scroller;
    // Makes the layout at least as high as the visible area: a viewport of 640 pixels gives a
    // minimum of 640, and no scroller gives 0.
    fill->setMinimumHeight(scroller ? std::max(0, scroller->viewport()->height()) : 0);
    ui::append(context.content, fill);
}

// Counterpart of the mark taken in the constructor: the indicator is only referred to here and
// lives on, so it is told that this screen's mark goes.
HomeScreen::~HomeScreen() {
    integrity_.release();
}

// Keeps the minimum height set in the constructor in step with the viewport. A default QSize has
// height -1, which becomes 0.
void HomeScreen::viewportResized(QSize size) {
    if (fill_) fill_->setMinimumHeight(std::max(size.height(), 0));
}

}  // namespace pole
