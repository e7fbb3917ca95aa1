#include "App/ui/SettingsPage.h"

#include "Configuration/ConfigurationStore.h"
#include "Configuration/Text.h"
#include "Configuration/TimeZones.h"
#include "Platform/ComPorts.h"
#include "UI/Detached.h"
#include "UI/ui/Widgets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace pole::ui {
namespace {

namespace fs = std::filesystem;

// The object name of the GPS switch.
const QString gpsSwitch = QStringLiteral("gpsSwitch");

// Images of the tiles.
struct Images {
    fs::path tiles;
    fs::path reportLayout;
    fs::path back;
};

Images imagesUnder(const fs::path& assets) {
    const fs::path handheld = assets / "icons" / "handheld";
    return {handheld / "settingsscreen" / "optimized", handheld / "filescreen" / "optimized" / "pdf.png",
            handheld / "optimized" / "back_001.png"};
}

// The display name of a zone id; empty when none of the eight has it.
std::string zoneLabel(const std::string& id) {
    for (const SupportedTimeZone& zone : supportedTimeZones()) {
        if (zone.id == id) return std::string(zone.label);
    }
    return {};
}

// Three equal columns over the tiles, the empty ones on the right.
QWidget* tileRow(std::initializer_list<QWidget*> tiles) {
    QWidget* source = stackPanel(0, Qt::Horizontal);
    for (QWidget* tile : tiles) {
        if (tile) append(source, tile);
    }
    QWidget* row = columns(source, {1, 1, 1}, 8);
    delete source;
    return row;
}

}  // namespace

void SettingsPage::Hooks::change(const std::function<void(DeviceSettings&)>& edit) const {
    DeviceSettings copy = settings;
    edit(copy);
    if (apply) apply(std::move(copy));
}

SettingsPage::SettingsPage(QWidget* panel, const DeviceSettings& settings, Apply onApply, Action onAction,
                           Back onBack, std::filesystem::path assetsFolder, PortLister listPorts)
    : panel_(panel),
      hooks_(std::make_shared<const Hooks>(
          Hooks{settings, std::move(onApply), std::move(onAction), std::move(onBack)})),
      assetsFolder_(std::move(assetsFolder)),
      listPorts_(std::move(listPorts)) {
    if (!listPorts_) listPorts_ = [] { return listComPorts({serialDeviceFolder()}); };
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::render(bool inWindow) {
    if (inWindow || hooks_->settings.mode == "Handheld") renderFieldSettings(inWindow);
    else renderList();
}

QWidget* SettingsPage::tile(const fs::path& image, const QString& name, const QString& note, bool error,
                            std::function<void()> onClick, double size) const {
    GraphicButton* button = graphicButton(image, name, size);
    // The state the note beside it shows ("INSPECTOR REQUIRED", "COM5") is
    // the button's own description too.
    button->setAccessibleDescription(note);
    button->setMinimumHeight(48);
    QObject::connect(button, &QPushButton::clicked, button, reporting([onClick = std::move(onClick)] {
        if (onClick) onClick();
    }));
    return withNote(button, note, error);
}

void SettingsPage::renderFieldSettings(bool inWindow) {
    if (!panel_) return;
    const DeviceSettings& live = hooks_->settings;
    const Images images = imagesUnder(assetsFolder_);
    const std::shared_ptr<const Hooks> hooks = hooks_;
    const auto word = [hooks](const char* action) {
        return [hooks, action] {
            if (hooks->action) hooks->action(action);
        };
    };

    QWidget* sync = config::isSyncDisabled()
                        ? nullptr
                        : tile(images.tiles / "simple-auth.png", "Authentication", "AUTH", false,
                               word("authentication"));
    const bool noInspector = trim(live.inspector).empty();
    QWidget* inspector =
        tile(images.tiles / "simple-inspector.png", "Inspector",
             noInspector ? QStringLiteral("INSPECTOR REQUIRED") : toQString(live.inspector), noInspector,
             word("inspector"));
    QWidget* timeZone = tile(images.tiles / "simple-timezone.png", "Time Zone", toQString(zoneLabel(live.timeZone)),
                             false, word("time-zone"));

    // The window form shows the change at once; the main window rebuilds
    // the screen once the click has been handled.
    QPointer<QWidget> panel = panel_;
    auto toggleGps = [this, hooks, inWindow, panel] {
        hooks->change([](DeviceSettings& s) { s.gpsEnabled = !s.gpsEnabled; });
        if (!inWindow) {
            if (hooks->action) hooks->action("refresh");
            return;
        }
        if (!panel) return;
        QLayout* layout = panel->layout();
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* child = item->widget()) {
                child->hide();
                child->deleteLater();
            }
            delete item;
        }
        renderFieldSettings(true);
        // The switch keeps the focus in its new state, once its row is shown.
        QMetaObject::invokeMethod(
            panel,
            [panel] {
                if (QWidget* again = panel ? objectNamedControl(*panel, gpsSwitch) : nullptr)
                    again->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    };
    // The note says in words what the crossed-out icon means.
    const QString gpsNote = live.gpsEnabled ? QStringLiteral("GPS ON") : QStringLiteral("GPS OFF: no positions are taken");
    QWidget* gps = tile(images.tiles / (live.gpsEnabled ? "gps.png" : "gps off.png"),
                        live.gpsEnabled ? QStringLiteral("GPS on") : QStringLiteral("GPS off"), gpsNote, false,
                        std::move(toggleGps));
    if (auto* note = gps->findChild<QLabel*>()) note->setAccessibleName(gpsNote);
    // Named by its state; the page built again finds it by this name.
    if (auto* button = gps->findChild<QPushButton*>()) button->setObjectName(gpsSwitch);

    if (inWindow) {
        append(panel_, tileRow({sync, inspector, gps}));
        QWidget* source = live.gpsEnabled ? tile(images.tiles / "simple-port.png", "GPS Source",
                                                 live.gpsAdvancedMode ? QStringLiteral("GPS SOURCE: SERIAL")
                                                                      : QStringLiteral("GPS SOURCE: WINDOWS"),
                                                 false, word("gps-source"))
                                          : nullptr;
        append(panel_, tileRow({timeZone, source,
                                tile(images.reportLayout, "Report Layout", "REPORT LAYOUT", false, word("layout"))}));
    } else {
        append(panel_, tileRow({sync, inspector, timeZone}));
        append(panel_, gps);
    }
    if (live.gpsEnabled && (!inWindow || live.gpsAdvancedMode)) {
        append(panel_, tileRow({tile(images.tiles / "simple-port.png", "Select serial port",
                                     toQString(live.gpsComPort), false, word("serial-port")),
                                tile(images.tiles / "simple-test.png", "GPS diagnostics", "TEST", false, word("gps")),
                                tile(images.tiles / "simple-scan.png", "Port scan utility", "PORT SCAN", false,
                                     word("gps-scan"))}));
    }
    append(panel_,
           tileRow({tile(images.tiles / "simple-data.png", "Data Controls", "DATA CONTROLS", false, word("data")),
                    tile(images.tiles / "simple-upload.png", "Install configuration file", "UPLOAD CFG", false,
                         word("config")),
                    tile(images.back, inWindow ? QStringLiteral("Back to Pole Records") : QStringLiteral("Back to Home"),
                         "BACK", false,
                         [hooks] {
                             if (hooks->back) hooks->back();
                         },
                         96)}));
}

QPushButton* SettingsPage::button(const QString& caption, std::function<void()> onClick, bool accent) {
    auto* made = new QPushButton(caption);
    made->setAccessibleName(caption);
    made->setMinimumHeight(52);
    made->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (accent) {
        // Green with white text in every pointer state.
        made->setStyleSheet(
            "QPushButton, QPushButton:hover, QPushButton:pressed { background-color: #147337; color: #FFFFFF;"
            " border: 1px solid #147337; border-radius: 4px; }");
    }
    QObject::connect(made, &QPushButton::clicked, made, reporting([onClick = std::move(onClick)] {
        if (onClick) onClick();
    }));
    if (panel_) append(panel_, made);
    return made;
}

}  // namespace pole::ui
