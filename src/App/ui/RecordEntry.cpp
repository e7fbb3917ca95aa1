#include "App/ui/RecordEntry.h"

#include "App/StartupRecords.h"
#include "App/ui/BrandHelp.h"
#include "App/ui/CommentAbbreviations.h"
#include "App/ui/DocumentationScreen.h"
#include "App/ui/ExtensionFieldsScreen.h"
#include "App/ui/HeaderScreen.h"
#include "App/ui/ImagesScreen.h"
#include "App/ui/PoleScreen.h"
#include "App/ui/ScreenContext.h"
#include "Calculator/CrossSection.h"
#include "Configuration/CustomFields.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Configuration/Text.h"
#include "Documentation/ui/PhotoHost.h"
#include "Documentation/ui/RecordDrawing.h"
#include "Entry/ExtensionFields.h"
#include "Entry/HeaderForm.h"
#include "UI/ui/Widgets.h"

#include <exception>
#include <utility>

namespace pole {
namespace {

// The photo actions' view of the application: its window, current record,
// database, busy state and messages, and the way back to IMAGES.
class RecordPhotos final : public ui::PhotoHost {
public:
    RecordPhotos(ScreenContext& context, std::function<void()> showImages)
        : context_(context),
          showImages_(std::move(showImages)),
          dataFolder_(dataDirectory()),
          assetsFolder_(assetsDirectory()) {}

    QWidget* window() const override { return context_.window(); }
    ui::DialogPresenter presenter() const override { return context_.presenter(); }
    ui::ImageSourceLook sourceLook() const override {
        return {context_.window(), context_.presenter(), assetsFolder_, context_.mode() == Mode::Handheld};
    }
    const Inspection& current() const override { return context_.current(); }
    void replaceCurrent(Inspection record) override { context_.setCurrent(std::move(record)); }
    Database& database() const override { return *context_.database(); }
    std::filesystem::path dataFolder() const override { return dataFolder_; }
    bool blocked() const override { return context_.busy() || context_.dialogOpen(); }
    BusyHold holdBusy() override { return context_.holdBusy(); }
    bool onImagesScreen() const override { return context_.screens().current() == ScreenId::Images; }
    void showImages() override { showImages_(); }
    void status(const QString& text) override { context_.status().write(text); }
    void notify(const QString& title, const QString& text) override { context_.notify(title, text); }
    ui::FileChooser& fileChooser() const override { return *context_.services().fileChooser; }
    std::shared_ptr<platform::CameraFrameSource> camera() const override { return context_.services().camera; }

private:
    ScreenContext& context_;
    const std::function<void()> showImages_;
    const std::filesystem::path dataFolder_;
    const std::filesystem::path assetsFolder_;
};

}  // namespace

RecordEntry::RecordEntry(ScreenContext& context, OtherRooms others) : context_(context), others_(std::move(others)) {}

RecordEntry::~RecordEntry() = default;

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

void RecordEntry::forgetGpsWarnings() {
    gps_.gpsWarningsShown.clear();
}

void RecordEntry::recordsCleared() {
    drawing_ = DrawingState{};
}

void RecordEntry::recordsReplaced() {
    flow_.drawing.reset();
}

bool RecordEntry::saveCurrentInspection() {
    return context_.record().save();
}

bool RecordEntry::headerValid() const {
    return headerContinues(context_.current(), context_.settings().inspector, context_.settings().timeZone);
}

void RecordEntry::showHeader() {
    if (!context_.database()) return;
    HandheldRecord& owner = context_.record();
    const DeviceSettings& settings = context_.settings();
    try {
        if (owner.record().id == 0)
            owner.begin([&settings](Inspection& created) { created.header.customer = settings.customer; });
    } catch (const std::exception& error) {
        context_.status().write(ui::toQString(error.what()));
        return;
    }
    const Inspection& current = owner.record();
    if (current.status != InspectionStatus::Completed && trim(current.header.inspector).empty() &&
        !trim(settings.inspector).empty()) {
        const RecordChange inspector{"inspector",
                                     [&settings](Inspection& r) { r.header.inspector = settings.inspector; }};
        if (!owner.apply(inspector)) return;
    }
    context_.screens().enter<HeaderScreen>(HeaderContext{
        .content = context_.screens().content(),
        .record = owner,
        .settings = settings,
        .status = context_.status(),
        .notify = [this](const QString& title, const QString& text) { context_.notify(title, text); },
        .headerValid = [this] { return headerValid(); },
        .saveCurrentInspection = [this] { return saveCurrentInspection(); },
        .showPole = [this] { showPole(); },
        .showHome = [this] { others_.showHome(std::nullopt); },
        .showWeatherStatus = others_.showWeatherStatus,
        .refreshWeather = others_.refreshWeather,
    });
}

void RecordEntry::showPole() {
    HandheldRecord& owner = context_.record();
    if (owner.record().header.inspector.empty()) {
        owner.prepare({"inspector", [&settings = context_.settings()](Inspection& record) {
                           record.header.inspector = settings.inspector;
                       }});
    }
    ScreenHost& screens = context_.screens();
    screens.enter<PoleScreen>(
        PoleContext{
            .content = screens.content(),
            .addText = [&screens](const QString& text) { screens.addText(text); },
            .reference = screens.pageHost(),
            .record = owner,
            .settings = context_.settings(),
            .database = context_.database(),
            .brandHelp = [this](const QString& caption,
                                const std::vector<Brand>& brands) { showBrandHelp(caption, brands); },
            .notify = [this](const QString& title, const QString& text) { context_.notify(title, text); },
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
        context_.notify(QStringLiteral("Custom fields"), ui::toQString(error.what()));
        return;
    }
    const DeviceSettings& shown = context_.settings();
    ExtensionFieldsContext made{
        context_.screens().content(),
        {shown.groundingEnabled, shown.clearancesEnabled, shown.edmEnabled},
        context_.current(),
        [&owner = context_.record()](const Inspection& copy) {
            owner.store({"extensions", [&copy](Inspection& record) { takeExtensionValues(record, copy); }});
        },
        [this](const QString& title, const QString& text) { context_.notify(title, text); },
        [this] { showPole(); },
    };
    context_.screens().enter<ExtensionFieldsScreen>(std::move(made), std::move(layout));
}

void RecordEntry::showDocumentation() {
    ScreenHost& screens = context_.screens();
    screens.enter<DocumentationScreen>(DocumentationContext{
        .content = screens.content(),
        .addText = [&screens](const QString& text) { screens.addText(text); },
        .window = context_.window(),
        .record = context_.record(),
        .settings = context_.settings(),
        .status = context_.status(),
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

Detached RecordEntry::showCommentAbbreviations(QPointer<QPlainTextEdit> comments) {
    return commentAbbreviationsDialog(context_, std::move(comments));
}

void RecordEntry::showImages() {
    context_.screens().enter<ImagesScreen>(ImagesContext{
        .content = context_.screens().content(),
        .record = context_.current(),
        .replace = [this](Inspection record) { context_.setCurrent(std::move(record)); },
        .database = [this] { return context_.database(); },
        .photos = [this] { return photoHost(); },
        .notify = [this](const QString& title, const QString& text) { context_.notify(title, text); },
        .showDocumentation = [this] { showDocumentation(); },
    });
}

std::shared_ptr<ui::PhotoHost> RecordEntry::photoHost() {
    return std::make_shared<RecordPhotos>(context_, [this] { showImages(); });
}

Detached RecordEntry::showBrandHelp(QString title, std::vector<Brand> catalog) {
    return brandHelpDialog(context_, std::move(title), std::move(catalog), [this] { showPole(); });
}

ui::RecordDrawing& RecordEntry::notesDrawing() {
    ScreenContext& context = context_;
    if (!flow_.drawing || flow_.drawingDatabase != context.database()) {
        flow_.drawingDatabase = context.database();
        HandheldRecord& owner = context.record();
        flow_.drawing = std::make_shared<ui::RecordDrawing>(ui::DrawingHost{
            context.window(),
            &context.current(),
            {[&owner](const RecordWrite& write) { return owner.apply({"drawing", write}); },
             [&owner](const RecordWrite& write) { owner.store({"drawing", write}); }},
            dataDirectory(),
            context.presenter(),
            [&context] { return context.dialogOpen(); },
            [&context](const QString& text) { context.status().show(text); },
            [](const Inspection& record) { return decay::calculatorLayer(record); },
        });
    }
    return *flow_.drawing;
}

bool RecordEntry::saveDrawing(const std::string& strokesText) {
    if (!context_.database()) return false;
    ui::RecordDrawing& holder = notesDrawing();
    holder.saveDrawing(strokesText);
    return !holder.saveFailed();
}

void RecordEntry::clearDrawing() {
    if (context_.database()) notesDrawing().clearDrawing();
}

}  // namespace pole
