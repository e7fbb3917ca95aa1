#include "App/ui/WeatherActions.h"

#include "App/ui/HeaderScreen.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenContext.h"
#include "Configuration/CompanyBranding.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "UI/ui/Widgets.h"
#include "Weather/ObservationCache.h"
#include "Weather/ui/WeatherAdvisory.h"

#include <QEvent>

#include <chrono>
#include <utility>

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

WeatherActions::WeatherActions(ScreenContext& context, WeatherSources sources)
    : context_(context), sources_(std::move(sources)) {}

void WeatherActions::start() {
    ScreenContext& context = context_;
    if (room_.started() || !context.services().weather.transport) return;
    std::shared_ptr<weather::Nws> client;
    try {
        client = std::make_shared<weather::Nws>("NORV/1.0.0.14 (" + weatherContact() + ")",
                                                context.services().weather.transport,
                                                context.services().weather.options);
    } catch (const std::exception& error) {
        diagnostics::log(std::string("Advanced weather unavailable: ") + error.what());
        return;
    }
    weather::WeatherContext room;
    room.enabled = [this] {
        return context_.database() && context_.settings().gpsEnabled && context_.settings().advancedWeatherData;
    };
    room.handheld = [this] { return context_.mode() == Mode::Handheld; };
    room.currentRecord = [this] {
        // The open or selected record; with neither, no record's location.
        if (context_.mode() == Mode::Tablet) return sources_.tabletRecord().value_or(Inspection{});
        return context_.mode() == Mode::Handheld ? context_.current() : Inspection{};
    };
    room.lastFix = [this]() -> std::optional<weather::GpsFix> {
        const LastFix& fix = sources_.lastFix();
        if (!fix.present) return std::nullopt;
        const auto taken = std::chrono::duration_cast<std::chrono::seconds>(fix.taken.time_since_epoch()).count();
        return weather::GpsFix{{fix.latitude, fix.longitude}, fix.jobNumber, taken * weather::ticksPerSecond};
    };
    room.advisoryAllowed = [this] {
        if (context_.dialogOpen() || context_.busy() || context_.syncRunning()) return false;
        const ScreenId screen = context_.screens().current();
        if (screen == ScreenId::Home || screen == ScreenId::Pole) return true;
        return screen == ScreenId::Tablet && sources_.tabletIdle();
    };
    room.showStatus = [this] { showStatus(); };
    room.showAdvisory = [this](const std::string& text) {
        weather::showWeatherAdvisory(context_.presenter(), context_.window(), ui::toQString(text));
    };
    room.cacheFile = dataDirectory() / weather::observationCacheName;
    room_.start(std::move(room), std::move(client));
    if (context.database())
        context.database()->setWeatherProvider([this](const Header& header) { return room_.newRecordWeather(header); });
    if (context.window()) new ActivationWatch(context.window(), room_);
}

void WeatherActions::refresh() { room_.refresh(); }

void WeatherActions::reset() { room_.reset(); }

void WeatherActions::windowClosed() { room_.windowClosed(); }

// Sent to the record's owner like any edit: the screens keep what is being
// typed, and a failed save keeps the weather for the next refresh to store
// with whatever else is not stored yet.
void WeatherActions::showStatus() {
    ScreenContext& context = context_;
    if (context.mode() != Mode::Handheld) return;
    if (!context.settings().gpsEnabled || !context.settings().advancedWeatherData) return;
    // Nothing is written while other work or a sync holds the database.
    if (context.busy() || context.syncRunning() || !context.database()) return;
    const bool onHeader = context.screens().current() == ScreenId::Header;
    const Inspection& current = context.current();
    if (current.status != InspectionStatus::Completed && current.id != 0) {
        const std::string text = weather::handheldWeather(current, room_.location(current), room_.observation(),
                                                          weather::nowTicks(), onHeader);
        if (text != current.header.weather || !context.record().stored())
            context.record().apply(
                {"weather", [&text](Inspection& record) { record.header.weather = text; }, FailedSave::Kept});
    }
    if (auto* header = context.screens().shown<HeaderScreen>()) header->showWeatherLine();
}

}  // namespace pole
