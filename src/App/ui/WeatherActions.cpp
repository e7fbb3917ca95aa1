#include "App/ui/App.h"
#include "App/ui/HeaderScreen.h"
#include "App/ui/MainWindow.h"
#include "App/ui/TabletMode.h"
#include "App/ui/TabletWorkspace.h"
#include "Configuration/CompanyBranding.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "UI/ui/Widgets.h"
#include "Weather/ObservationCache.h"
#include "Weather/ui/WeatherAdvisory.h"

#include <QEvent>

#include <chrono>

namespace pole {
namespace {

// The operator's contact in the weather service's user agent: the web
// address and e-mail of the company branding, when it names them.
std::string weatherContact() {
    try {
        const config::Company company = config::readCompanyBranding(config::companyBrandingPath());
        if (company.website.empty()) return company.email;
        return company.email.empty() ? company.website : company.website + "; " + company.email;
    } catch (const std::exception&) {
        return {};
    }
}

// Tells the weather room when the main window becomes active or inactive.
class ActivationWatch : public QObject {
public:
    ActivationWatch(QWidget* window, weather::WeatherRoom& room) : QObject(window), room_(room) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ActivationChange)
            room_.setWindowActive(static_cast<QWidget*>(watched)->isActiveWindow());
        return false;
    }

private:
    weather::WeatherRoom& room_;
};

}  // namespace

void App::startWeather() {
    if (weather.started() || !services().weather.transport) return;
    std::shared_ptr<weather::Nws> client;
    try {
        client = std::make_shared<weather::Nws>("NORV/1.0.0.14 (" + weatherContact() + ")", services().weather.transport,
                                                services().weather.options);
    } catch (const std::exception& error) {
        diagnostics::log(std::string("Advanced weather unavailable: ") + error.what());
        return;
    }
    weather::WeatherContext room;
    room.enabled = [this] { return database() && settings().gpsEnabled && settings().advancedWeatherData; };
    room.handheld = [this] { return mode() == Mode::Handheld; };
    room.currentRecord = [this] {
        // The open or selected record; with neither, no record's location.
        if (mode() == Mode::Tablet)
            return tablet_->workspace() ? tablet_->workspace()->currentRecord().value_or(Inspection{}) : Inspection{};
        return mode() == Mode::Handheld ? current() : Inspection{};
    };
    room.lastFix = [this]() -> std::optional<weather::GpsFix> {
        const LastFix& fix = recordFlow.lastFix;
        if (!fix.present) return std::nullopt;
        const auto taken = std::chrono::duration_cast<std::chrono::seconds>(fix.taken.time_since_epoch()).count();
        return weather::GpsFix{{fix.latitude, fix.longitude}, fix.jobNumber, taken * weather::ticksPerSecond};
    };
    room.advisoryAllowed = [this] {
        if (dialogOpen() || busy() || syncRunning()) return false;
        const ScreenId screen = screens().current();
        if (screen == ScreenId::Home || screen == ScreenId::Pole) return true;
        return screen == ScreenId::Tablet && tablet_->workspace() && !tablet_->workspace()->isEditing();
    };
    room.showStatus = [this] { showWeatherStatus(); };
    room.showAdvisory = [this](const std::string& text) {
        weather::showWeatherAdvisory(presenter(), window(), ui::toQString(text));
    };
    room.cacheFile = dataDirectory() / weather::observationCacheName;
    weather.start(std::move(room), std::move(client));
    if (database())
        database()->setWeatherProvider([this](const Header& header) { return weather.newRecordWeather(header); });
    if (window()) new ActivationWatch(window(), weather);
}

void App::refreshWeather() { weather.refresh(); }

void App::showWeatherStatus() {
    if (mode() != Mode::Handheld || screens().current() == ScreenId::Extensions) return;
    if (!settings().gpsEnabled || !settings().advancedWeatherData) return;
    // Nothing is written while other work or a sync holds the database.
    if (busy() || syncRunning() || !database()) return;
    const bool onHeader = screens().current() == ScreenId::Header;
    if (current().status != InspectionStatus::Completed && current().id != 0) {
        const std::string text = weather::handheldWeather(current(), weather.location(current()), weather.observation(),
                                                          weather::nowTicks(), onHeader);
        if (text != current().header.weather) {
            current().header.weather = text;
            saveCurrentInspection();
            refreshHeaderContinue();
        }
    }
    if (auto* header = screens().shown<HeaderScreen>()) header->showWeatherLine();
}

}  // namespace pole
