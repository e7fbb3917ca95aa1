/*
 * Moves the crew through the screens of one inspection record and keeps the drawing that belongs
 * to it. Each show function enters a screen through the shared ScreenHost and hands it a context
 * of references and callbacks, so a screen leads to the next by calling back into this class.
 * Changes to the record go through HandheldRecord, as a named change or a named part. The drawing
 * holder in flow_ is made on first use and reused until another database is open or the records
 * are replaced. installReferences fills the warnings that the pole screen is later given.
 */
#include "App/ui/RecordEntry.h"

#include "App/HandheldRecord.h"
#include "App/StartupRecords.h"
#include "App/ui/AppServices.h"
#include "App/ui/BrandHelp.h"
#include "App/ui/CommentAbbreviations.h"
#include "App/ui/DocumentationScreen.h"
#include "App/ui/ExtensionFieldsScreen.h"
#include "App/ui/HeaderScreen.h"
#include "App/ui/ImagesScreen.h"
#include "App/ui/Dialogs.h"
#include "App/ui/PoleScreen.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "Calculator/CrossSection.h"
#include "Configuration/CustomFields.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Configuration/Text.h"
#include "Documentation/ui/PhotoHost.h"
#include "Documentation/ui/RecordDrawing.h"
#include "Entry/ExtensionFields.h"
#include "Entry/HeaderForm.h"
#include "Records/RecordPhotos.h"
#include "UI/BusyHold.h"
#include "UI/ui/Widgets.h"

#include <exception>
#include <utility>

namespace pole {
namespace {

// The photo actions' view of the application: its window, current record,
// database, busy state and messages, and the way back to IMAGES.
class RecordPhotos final : public ui::PhotoHost {
public:
    // Both folders are looked up once, here, and stay fixed for the life of this host. photoHost()
    // makes a new host on each call, so a later host looks them up again.
    RecordPhotos(RecordEntry::Parts parts, std::function<void()> showImages)
        : parts_(parts),
          showImages_(std::move(showImages)),
          dataFolder_(dataDirectory()),
          assetsFolder_(assetsDirectory()) {}

    QWidget* window() const override { return parts_.dialogs.window(); }
    ui::DialogPresenter presenter() const override { return parts_.dialogs.presenter(); }
    ui::ImageSourceLook sourceLook() const override {
        return {parts_.dialogs.window(), parts_.dialogs.presenter(), assetsFolder_,
                parts_.inForce.mode() == Mode::Handheld};
    }
    const Inspection& current() const override { return parts_.record.record(); }
    // The callback returns a whole Inspection, so the part is named wholeRecord and not after a
    // single field.
    void storeCurrent(const std::function<Inspection(Database&, const Inspection&)>& write) override {
        parts_.record.storePart(std::string(wholeRecord), write);
    }
    // Needs an open database: the pointer is dereferenced without a test, while the screens that
    // may run without one ask for the pointer itself.
    const Database& database() const override { return *parts_.database.get(); }
    std::filesystem::path dataFolder() const override { return dataFolder_; }
    // Photo actions are held off both by a running operation and by an open dialog; either one is
    // enough.
    bool blocked() const override { return parts_.busy.busy() || parts_.dialogs.dialogOpen(); }
    BusyHold holdBusy() override { return parts_.busy.hold(); }
    bool onImagesScreen() const override { return parts_.screens.current() == ScreenId::Images; }
    void showImages() override { showImages_(); }
    void status(const QString& text) override { parts_.status.write(text); }
    void notify(const QString& title, const QString& text) override { parts_.dialogs.notify(title, text); }
    ui::FileChooser& fileChooser() const override { return *parts_.services.fileChooser; }
    std::shared_ptr<platform::CameraFrameSource> camera() const override { return parts_.services.camera; }

private:
    // Parts is a set of references, so this copy shares the state of the RecordEntry that made it.
    // The objects behind it must outlive this host, which is handed out as a shared pointer.
    const RecordEntry::Parts parts_;
    const std::function<void()> showImages_;
    const std::filesystem::path dataFolder_;
    const std::filesystem::path assetsFolder_;
};

}  // namespace

// The references in parts are kept for the life of this object, so what they refer to must outlive
// it. The callbacks in others are moved in and owned here.
RecordEntry::RecordEntry(Parts parts, OtherRooms others) : parts_(parts), others_(std::move(others)) {}

RecordEntry::~RecordEntry() = default;

// The two installs are guarded separately, so a brand catalog that fails still lets the
// circumference reference be tried. An exception derived from std::exception does not leave this
// method, and start-up goes on with the text kept in warnings_.
void RecordEntry::installReferences(Database& database, const std::filesystem::path& programFolder) {
    try {
        installBrandCatalogs(database, programFolder);
    } catch (const std::exception& error) {
        warnings_.brand = error.what();
        diagnostics::log("Brand reference initialization warning: " + warnings_.brand);
    }
    try {
        installCircumferenceReference(database, programFolder);
    } catch (const std::exception& error) {
        warnings_.circumference = error.what();
        diagnostics::log("Circumference reference initialization warning: " + warnings_.circumference);
    }
}

// completeInspection consults this map, keyed by record id, before it shows a cadastral warning.
// Emptying it forgets the acknowledgements of all records at once.
void RecordEntry::forgetGpsWarnings() {
    gps_.gpsWarningsShown.clear();
}

// Puts the drawing state, among it the larger brush choice that NOTES is given, back to its
// defaults. The holder in flow_ is a separate thing and is not touched here.
void RecordEntry::recordsCleared() {
    drawing_ = DrawingState{};
}

// Only this reference to the holder is dropped; notesDrawing() sees the null pointer and builds a
// new one.
void RecordEntry::recordsReplaced() {
    flow_.drawing.reset();
}

bool RecordEntry::saveCurrentInspection() {
    return parts_.record.save();
}

bool RecordEntry::headerValid() const {
    const DeviceSettings& settings = parts_.inForce.settings();
    return headerContinues(parts_.record.record(), settings.inspector, settings.timeZone);
}

// Makes sure there is a record before the header is entered, then fills in the inspector if it is
// blank. If either step fails, the method returns early and the screen shown before stays.
void RecordEntry::showHeader() {
    if (!parts_.database.get()) return;
    HandheldRecord& owner = parts_.record;
    const DeviceSettings& settings = parts_.inForce.settings();
    try {
        // An id of 0 is taken to mean that no record has been begun. The new one starts with the
        // customer from the settings; a record that already has an id keeps its own customer.
        if (owner.record().id == 0)
            owner.begin(std::nullopt,
                        [&settings](Inspection& created) { created.header.customer = settings.customer; });
    } catch (const std::exception& error) {
        parts_.status.write(ui::toQString(error.what()));
        return;
    }
    const Inspection& current = owner.record();
    // Three conditions guard the default: the record is not completed, its inspector is blank
    // after trimming, and the settings have a name to give. A field of two spaces is therefore
    // replaced, while a completed record keeps its blank.
    if (current.status != InspectionStatus::Completed && trim(current.header.inspector).empty() &&
        !trim(settings.inspector).empty()) {
        const RecordChange inspector{"inspector",
                                     [&settings](Inspection& r) { r.header.inspector = settings.inspector; }};
        if (!owner.apply(inspector)) return;
    }
    // The validity test is passed as a callback and not as a value, because the answer changes
    // while the crew edits the header.
    parts_.screens.enter<HeaderScreen>(HeaderContext{
        .content = parts_.screens.content(),
        .record = owner,
        .settings = settings,
        .status = parts_.status,
        .notify = [this](const QString& title, const QString& text) { parts_.dialogs.notify(title, text); },
        .headerValid = [this] { return headerValid(); },
        .saveCurrentInspection = [this] { return saveCurrentInspection(); },
        .showPole = [this] { showPole(); },
        .showHome = [this] { others_.showHome(std::nullopt); },
        .showWeatherStatus = others_.showWeatherStatus,
        .refreshWeather = others_.refreshWeather,
    });
}

// Besides the header, this is the way back from custom fields, NOTES, brand help, COPY PREV and
// both editors. Entering the screen anew is what makes values changed there visible.
void RecordEntry::showPole() {
    HandheldRecord& owner = parts_.record;
    // showHeader stops when its apply returns false; here no result is tested before the pole
    // screen is entered.
    if (owner.record().header.inspector.empty()) {
        owner.prepare({"inspector", [&settings = parts_.inForce.settings()](Inspection& record) {
                           record.header.inspector = settings.inspector;
                       }});
    }
    ScreenHost& screens = parts_.screens;
    screens.enter<PoleScreen>(
        PoleContext{
            .content = screens.content(),
            .addText = [&screens](const QString& text) { screens.addText(text); },
            .reference = screens.pageHost(),
            .record = owner,
            .settings = parts_.inForce.settings(),
            .database = parts_.database.get(),
            .brandHelp = [this](const QString& caption,
                                const std::vector<Brand>& brands) { showBrandHelp(caption, brands); },
            .notify = [this](const QString& title, const QString& text) { parts_.dialogs.notify(title, text); },
            .copyPrevious = [this] { copyPrevious(); },
            .showHome = [this] { others_.showHome(std::nullopt); },
            .showExtensionFields = [this] { showExtensionFields(); },
            .checkRecord = [this] { checkRecord(); },
            .numericDialog = others_.numericDialog,
            .editConstruction = [this] { editConstruction(); },
            .editCalculator = [this] { editCalculator(); },
        },
        warnings_);
}

// The layout is read first: a refused one is shown under "Custom fields"
// and leaves the screen shown as it was.
void RecordEntry::showExtensionFields() {
    std::vector<config::CustomField> layout;
    try {
        layout = config::loadCustomFieldDefinitions();
    } catch (const std::exception& error) {
        parts_.dialogs.notify(QStringLiteral("Custom fields"), ui::toQString(error.what()));
        return;
    }
    const DeviceSettings& shown = parts_.inForce.settings();
    // The three flags are positional: grounding, clearances, EDM. Keep that order, since swapping
    // two of them would still compile.
    ExtensionFieldsContext made{
        parts_.screens.content(),
        {shown.groundingEnabled, shown.clearancesEnabled, shown.edmEnabled},
        parts_.record.record(),
        [&owner = parts_.record](const Inspection& copy) {
            // Only what takeExtensionValues carries over from the copy reaches the record; the
            // record is not replaced by the copy as a whole.
            owner.store({"extensions", [&copy](Inspection& record) { takeExtensionValues(record, copy); }});
        },
        [this](const QString& title, const QString& text) { parts_.dialogs.notify(title, text); },
        [this] { showPole(); },
    };
    parts_.screens.enter<ExtensionFieldsScreen>(std::move(made), std::move(layout));
}

// The screen gets both the drawing holder kept in flow_, which may still be null, and openDrawing,
// which makes one through notesDrawing() when it is needed.
void RecordEntry::showDocumentation() {
    ScreenHost& screens = parts_.screens;
    screens.enter<DocumentationScreen>(DocumentationContext{
        .content = screens.content(),
        .addText = [&screens](const QString& text) { screens.addText(text); },
        .window = parts_.dialogs.window(),
        .record = parts_.record,
        .settings = parts_.inForce.settings(),
        .status = parts_.status,
        .largerBrush = drawing_.largerBrush,
        .drawing = flow_.drawing,
        .openDrawing = [this]() -> ui::RecordDrawing& { return notesDrawing(); },
        .showPole = [this] { showPole(); },
        .clearDrawing = [this] { clearDrawing(); },
        .showGpsScreen = [this] { showGpsScreen(); },
        .showCommentAbbreviations =
            [this](QPointer<QPlainTextEdit> comments) { showCommentAbbreviations(std::move(comments)); },
        .showImages = [this] { showImages(); },
        .completeInspection = [this] { completeInspection(); },
    });
}

// The QPointer turns null if the comment box is destroyed while the dialog is open, for example
// because another screen was entered.
Detached RecordEntry::showCommentAbbreviations(QPointer<QPlainTextEdit> comments) {
    return commentAbbreviationsDialog(parts_.dialogs, std::move(comments));
}

void RecordEntry::showImages() {
    parts_.screens.enter<ImagesScreen>(ImagesContext{
        .content = parts_.screens.content(),
        .record = parts_.record.record(),
        .pack =
            [&owner = parts_.record] {
                // No slot is named for deletion here: std::nullopt is passed where a slot would
                // go. The write takes the same storePart route as the photo actions in
                // RecordPhotos.
                owner.storePart(std::string(wholeRecord), [](Database& database, const Inspection& current) {
                    return deletePhotoSlot(database, current, std::nullopt);
                });
            },
        .database = [this] { return parts_.database.get(); },
        .photos = [this] { return photoHost(); },
        .notify = [this](const QString& title, const QString& text) { parts_.dialogs.notify(title, text); },
        .showDocumentation = [this] { showDocumentation(); },
    });
}

// Shared ownership lets a photo action that is still waiting keep its host. The callback captures
// this object, so RecordEntry must outlive every host it hands out.
std::shared_ptr<ui::PhotoHost> RecordEntry::photoHost() {
    return std::make_shared<RecordPhotos>(parts_, [this] { showImages(); });
}

Detached RecordEntry::showBrandHelp(QString title, std::vector<Brand> catalog) {
    return brandHelpDialog(
        {.dialogs = parts_.dialogs, .status = parts_.status, .inForce = parts_.inForce, .record = parts_.record},
        std::move(title), std::move(catalog), [this] { showPole(); });
}

// The holder is tied to the database it was made for. If it was made while database A was open and
// B is open now, the pointers differ and a new holder is built. A change of record alone does not
// rebuild it, because the holder reads the record through a pointer; that works as long as
// HandheldRecord keeps its record in the same object.
ui::RecordDrawing& RecordEntry::notesDrawing() {
    if (!flow_.drawing || flow_.drawingDatabase != parts_.database.get()) {
        flow_.drawingDatabase = parts_.database.get();
        // The callbacks below outlive this call, so they capture the long-lived objects through
        // these references.
        HandheldRecord& owner = parts_.record;
        Dialogs& dialogs = parts_.dialogs;
        StatusLine& status = parts_.status;
        // The holder gets two ways to write, both under the part name "drawing": the first returns
        // whether apply took the change, the second goes through store and returns nothing.
        flow_.drawing = std::make_shared<ui::RecordDrawing>(ui::DrawingHost{
            dialogs.window(),
            &owner.record(),
            {[&owner](const RecordWrite& write) { return owner.apply({"drawing", write}); },
             [&owner](const RecordWrite& write) { owner.store({"drawing", write}); }},
            dataDirectory(),
            dialogs.presenter(),
            [&dialogs] { return dialogs.dialogOpen(); },
            [&status](const QString& text) { status.write(text); },
            [](const Inspection& record) { return decay::calculatorLayer(record); },
            // NOTES hides the line: a saved drawing leaves it so, a failed one shows it.
            [&status] { status.setVisible(true); },
        });
    }
    return *flow_.drawing;
}

// The save itself returns nothing, so its outcome is read from the holder straight afterwards.
// completeInspection relies on the false result to stop before the record is marked completed.
bool RecordEntry::saveDrawing(const std::string& strokesText) {
    if (!parts_.database.get()) return false;
    ui::RecordDrawing& holder = notesDrawing();
    holder.saveDrawing(strokesText);
    return !holder.saveFailed();
}

void RecordEntry::clearDrawing() {
    // notesDrawing() makes the holder if there is none yet, so clearing also works before the
    // drawing has been opened.
    if (parts_.database.get()) notesDrawing().clearDrawing();
}

}  // namespace pole
