/*
 * Connects the weather room to the rest of the application. start() builds the service client,
 * then hands the room a set of callbacks that read settings, record, position and screen state
 * when called, so a change of mode or settings needs no restart. The room reports back through
 * showStatus(), which puts the weather text into the open handheld record and has the header
 * screen show its line. The remaining methods pass straight on to the room.
 */
#include "App/ui/WeatherActions.h"

#include "App/HandheldRecord.h"
#include "App/ui/AppServices.h"
#include "App/ui/Dialogs.h"
#include "App/ui/HeaderScreen.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "Configuration/CompanyBranding.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "UI/BusyHold.h"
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
        // With both present the result is "website; e-mail", with one it is that one alone.
        // Branding that cannot be read gives an empty text, so the client can still be built.
        if (company.website.empty()) return company.email;
        return company.email.empty() ? company.website : company.website + "; " + company.email;
    } catch (const std::exception&) {
        return {};
    }
}

// Tells the weather room when the main window becomes active or inactive.
class ActivationWatch : public QObject {
public:
    // The window is the QObject parent and so owns the watch, which is why start() creates it
    // without keeping a pointer.
    ActivationWatch(QWidget* window, weather::WeatherRoom& room) : QObject(window), room_(room) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ActivationChange)
            room_.setWindowActive(static_cast<QWidget*>(watched)->isActiveWindow());
        // The event is only observed; returning true would keep it from the window itself.
        return false;
    }

private:
    weather::WeatherRoom& room_;
};

}  // namespace

WeatherActions::WeatherActions(Parts parts, WeatherSources sources) : parts_(parts), sources_(std::move(sources)) {}

void WeatherActions::start() {
    if (room_.started() || !parts_.services.weather.transport) return;
    std::shared_ptr<weather::Nws> client;
    try {
        client = std::make_shared<weather::Nws>("NORV/1.0.0.14 (" + weatherContact() + ")",
                                                parts_.services.weather.transport, parts_.services.weather.options);
    } catch (const std::exception& error) {
        // The room has not been started at this point, so the failure is logged and the
        // application carries on without weather.
        diagnostics::log(std::string("Advanced weather unavailable: ") + error.what());
        return;
    }
    weather::WeatherContext room;
    // These callbacks hold `this`, so the object has to stay at its address while the room may
    // call them; the deleted copy operations help to keep it there.
    room.enabled = [this] {
        return parts_.database.get() && parts_.inForce.settings().gpsEnabled &&
               parts_.inForce.settings().advancedWeatherData;
    };
    room.handheld = [this] { return parts_.inForce.mode() == Mode::Handheld; };
    room.currentRecord = [this] {
        // The open or selected record; with neither, no record's location.
        if (parts_.inForce.mode() == Mode::Tablet) return sources_.tabletRecord().value_or(Inspection{});
        return parts_.inForce.mode() == Mode::Handheld ? parts_.record.record() : Inspection{};
    };
    room.lastFix = [this]() -> std::optional<weather::GpsFix> {
        const LastFix& fix = sources_.lastFix();
        if (!fix.present) return std::nullopt;
        // Whole seconds since the clock's epoch, scaled to ticks on the next line. A fraction is
        // cut off: a fix taken 12.9 seconds after the epoch counts as 12 * ticksPerSecond.
        const auto taken = std::chrono::duration_cast<std::chrono::seconds>(fix.taken.time_since_epoch()).count();
        return weather::GpsFix{{fix.latitude, fix.longitude}, fix.jobNumber, taken * weather::ticksPerSecond};
    };
    room.advisoryAllowed = [this] {
        // An open dialog, other work or a running sync holds the advisory back on every screen.
        // Beyond that, the tablet screen also needs an idle page, so that no edit is interrupted.
        if (parts_.dialogs.dialogOpen() || parts_.busy.busy() || parts_.sync.running()) return false;
        const ScreenId screen = parts_.screens.current();
        if (screen == ScreenId::Home || screen == ScreenId::Pole) return true;
        return screen == ScreenId::Tablet && sources_.tabletIdle();
    };
    room.showStatus = [this] { showStatus(); };
    room.showAdvisory = [this](const std::string& text) {
        weather::showWeatherAdvisory(parts_.dialogs.presenter(), parts_.dialogs.window(), ui::toQString(text));
    };
    room.cacheFile = dataDirectory() / weather::observationCacheName;
    room_.start(std::move(room), std::move(client));
    // The provider is set on the database that is open now; with none open, this step is skipped.
    if (parts_.database.get())
        parts_.database.get()->setWeatherProvider(
            [this](const Header& header) { return room_.newRecordWeather(header); });
    if (parts_.dialogs.window()) new ActivationWatch(parts_.dialogs.window(), room_);
}

void WeatherActions::refresh() { room_.refresh(); }

void WeatherActions::reset() { room_.reset(); }

void WeatherActions::windowClosed() { room_.windowClosed(); }

// Sent to the record's owner like any edit: the screens keep what is being
// typed, and a failed save keeps the weather for the next refresh to store
// with whatever else is not stored yet.
void WeatherActions::showStatus() {
    if (parts_.inForce.mode() != Mode::Handheld) return;
    if (!parts_.inForce.settings().gpsEnabled || !parts_.inForce.settings().advancedWeatherData) return;
    // Nothing is written while other work or a sync holds the database.
    if (parts_.busy.busy() || parts_.sync.running() || !parts_.database.get()) return;
    const bool onHeader = parts_.screens.current() == ScreenId::Header;
    const Inspection& current = parts_.record.record();
    // A completed record keeps the weather it was finished with, and a record with id 0 is left
    // alone too.
    if (current.status != InspectionStatus::Completed && current.id != 0) {
        const std::string text = weather::handheldWeather(current, room_.location(current), room_.observation(),
                                                          weather::nowTicks(), onHeader);
        // When the text is the same and the record is stored there is nothing to write, so
        // repeated refreshes cause no repeated saves. An unstored record is applied again even
        // with unchanged text, which gives the save another try.
        if (text != current.header.weather || !parts_.record.stored())
            parts_.record.apply(
                {"weather", [&text](Inspection& record) { record.header.weather = text; }, FailedSave::Kept});
    }
    // Outside the condition above, so the line is also brought up to date for records whose
    // weather is not written. The pointer is null when the header screen is not the one shown.
    if (auto* header = parts_.screens.shown<HeaderScreen>()) header->showWeatherLine();
}

}  // namespace pole
