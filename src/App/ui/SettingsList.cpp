// The list layout of the settings page: rows of standard controls.
#include "App/ui/SettingsPage.h"

#include "Configuration/TimeZones.h"
#include "UI/ui/Widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <utility>

namespace pole::ui {
namespace {

bool hasText(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; });
}

// Two equal columns over the widgets.
QWidget* pair(QWidget* first, QWidget* second) {
    QWidget* source = stackPanel(0, Qt::Horizontal);
    append(source, first);
    append(source, second);
    QWidget* row = columns(source, {1, 1}, 8);
    delete source;
    return row;
}

// Takes the last child off the panel again, to be placed elsewhere.
QWidget* takeLast(QWidget* panel) {
    QLayout* layout = panel->layout();
    QLayoutItem* item = layout->takeAt(layout->count() - 1);
    QWidget* widget = item ? item->widget() : nullptr;
    delete item;
    return widget;
}

// A port list that takes in the machine's ports each time it opens.
class PortList : public QComboBox {
public:
    explicit PortList(std::function<void(QComboBox&)> opening) : opening_(std::move(opening)) {}

    void showPopup() override {
        if (opening_) opening_(*this);
        QComboBox::showPopup();
    }

private:
    std::function<void(QComboBox&)> opening_;
};

// A switch with its header as its name, appended to `into`.
QCheckBox* toggle(QWidget* into, const QString& header, bool on, std::function<void(bool)> onToggle) {
    QCheckBox* box = check(into, header, on, std::move(onToggle));
    box->setAccessibleName(header);
    return box;
}

}  // namespace

void SettingsPage::renderList() {
    if (!panel_) return;
    const DeviceSettings& live = hooks_->settings;
    const std::shared_ptr<const Hooks> hooks = hooks_;
    const auto word = [hooks](const char* action) {
        return [hooks, action] {
            if (hooks->action) hooks->action(action);
        };
    };

    // Inspector and time zone side by side.
    QWidget* first = stackPanel(0, Qt::Horizontal);
    QLineEdit* inspector = text(
        first, "Inspector", live.inspector, 100,
        [hooks](std::string value) { hooks->change([&](DeviceSettings& s) { s.inspector = std::move(value); }); },
        false, hasText);
    std::vector<std::string> zones;
    std::string zoneShown;
    for (const SupportedTimeZone& zone : supportedTimeZones()) {
        zones.emplace_back(zone.label);
        if (zone.id == live.timeZone) zoneShown = zone.label;
    }
    QComboBox* zone = choice(
        first, "Time Zone", zoneShown, zones,
        [hooks](std::string label) {
            for (const SupportedTimeZone& row : supportedTimeZones()) {
                if (row.label != label) continue;
                hooks->change([&](DeviceSettings& s) { s.timeZone = std::string(row.id); });
                return;
            }
        },
        false);
    inspector->setMinimumWidth(0);
    zone->setMinimumWidth(0);
    QWidget* inspectorBox = first->layout()->itemAt(0)->widget();
    QWidget* zoneBox = first->layout()->itemAt(1)->widget();
    append(panel_, pair(inspectorBox, zoneBox));
    delete first;

    toggle(panel_, "Virtual keyboard", live.virtualKeyboardEnabled, [hooks](bool on) {
        hooks->change([on](DeviceSettings& s) { s.virtualKeyboardEnabled = on; });
    });
    QCheckBox* gps = toggle(panel_, "GPS", live.gpsEnabled, nullptr);

    // The GPS row: the source switch and, for a serial receiver, its port.
    QWidget* gpsRow = stackPanel(12, Qt::Horizontal);
    gpsRow->setObjectName("gpsRow");
    gpsRow->layout()->setContentsMargins(24, 0, 0, 0);
    QWidget* portColumn = stackPanel(6);
    QPointer<QWidget> portShown = portColumn;
    QCheckBox* advanced = toggle(gpsRow, "Advanced Mode", live.gpsAdvancedMode, [hooks, portShown](bool on) {
        hooks->change([on](DeviceSettings& s) { s.gpsAdvancedMode = on; });
        if (portShown) portShown->setVisible(hooks->settings.gpsAdvancedMode);
    });
    static_cast<QBoxLayout*>(gpsRow->layout())->setAlignment(advanced, Qt::AlignVCenter);

    auto* portCaption = new QLabel("Select COM");
    portCaption->setTextFormat(Qt::PlainText);
    auto* ports = new PortList([hooks, lister = listPorts_](QComboBox& list) {
        if (!hooks->settings.gpsEnabled || !lister) return;
        for (const std::string& port : lister()) {
            if (list.findText(toQString(port), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
                list.addItem(toQString(port));
            }
        }
    });
    ports->setAccessibleName("Select COM");
    ports->setAccessibleDescription("Select COM");
    portCaption->setBuddy(ports);
    ports->setMinimumHeight(48);
    ports->setMinimumWidth(100);
    for (int n = 1; n <= 9; ++n) ports->addItem(QStringLiteral("COM%1").arg(n));
    const QString stored = toQString(live.gpsComPort);
    if (ports->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) ports->addItem(stored);
    ports->setCurrentIndex(ports->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Hooked only now, so filling the list applies nothing.
    QObject::connect(ports, &QComboBox::currentIndexChanged, ports, [hooks, ports](int index) {
        if (index < 0) return;
        const std::string port = toUtf8(ports->itemText(index));
        hooks->change([&](DeviceSettings& s) { s.gpsComPort = port; });
    });
    append(portColumn, portCaption);
    append(portColumn, ports);
    for (const auto& [caption, action] : {std::pair{"TEST", "gps"}, std::pair{"SCAN", "gps-scan"}}) {
        auto* run = new QPushButton(caption);
        run->setAccessibleName(caption);
        run->setMinimumHeight(48);
        run->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(run, &QPushButton::clicked, run, word(action));
        append(portColumn, run);
    }
    portColumn->setVisible(live.gpsAdvancedMode);
    append(gpsRow, portColumn);
    static_cast<QBoxLayout*>(gpsRow->layout())->addStretch(1);
    gpsRow->setVisible(live.gpsEnabled);
    append(panel_, gpsRow);

    // Weather and the location check.
    QWidget* checks = stackPanel(0, Qt::Horizontal);
    QCheckBox* weather =
        toggle(checks, "Advanced Weather Data", live.gpsEnabled && live.advancedWeatherData, [hooks](bool on) {
            if (!hooks->settings.gpsEnabled || on == hooks->settings.advancedWeatherData) return;
            hooks->change([on](DeviceSettings& s) { s.advancedWeatherData = on; });
        });
    weather->setEnabled(live.gpsEnabled);
    toggle(checks, "Check GPS/Cadastral", live.checkGpsCadastral, [hooks](bool on) {
        hooks->change([on](DeviceSettings& s) { s.checkGpsCadastral = on; });
    });
    // Two columns where they fit; stacked on a narrow window, so that no
    // caption is cut.
    QWidget* weatherGrid = responsive(checks);
    delete checks;
    weatherGrid->setObjectName("weatherGrid");
    weatherGrid->layout()->setContentsMargins(24, 0, 0, 0);
    weatherGrid->setVisible(live.gpsEnabled);
    append(panel_, weatherGrid);

    QPointer<QWidget> rowShown = gpsRow;
    QPointer<QWidget> gridShown = weatherGrid;
    QPointer<QCheckBox> weatherShown = weather;
    QObject::connect(gps, &QCheckBox::clicked, gps, [hooks, rowShown, gridShown, weatherShown](bool on) {
        hooks->change([on](DeviceSettings& s) { s.gpsEnabled = on; });
        const DeviceSettings& now = hooks->settings;
        if (rowShown) rowShown->setVisible(now.gpsEnabled);
        if (gridShown) gridShown->setVisible(now.gpsEnabled);
        if (weatherShown) {
            weatherShown->setEnabled(now.gpsEnabled);
            weatherShown->setChecked(now.gpsEnabled && now.advancedWeatherData);
        }
    });

    // The buttons land at the end of the panel and are moved into their rows.
    button("Data Controls", word("data"), false);
    QWidget* dataRow = stackPanel(0);
    QWidget* data = takeLast(panel_);
    data->setMinimumWidth(0);
    append(dataRow, data);
    append(panel_, dataRow);
    button("INSTALL CONFIG FILE", word("config"), false);
    QWidget* install = takeLast(panel_);
    button("AUTHENTICATION", word("authentication"), false);
    QWidget* authentication = takeLast(panel_);
    append(panel_, pair(install, authentication));
    button("Return", [hooks] {
        if (hooks->back) hooks->back();
    }, true);
}

}  // namespace pole::ui
