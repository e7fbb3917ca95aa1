#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"
#include "Configuration/DeviceSettings.h"
#include "Entry/FieldViews.h"
#include "Entry/RecordEditor.h"

#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace pole {

class StatusLine;

// What "Header Info" needs of the application: the panel it builds into,
// the owner of the current record, the settings in force, the status line,
// a way to show a message, and the calls behind CONTINUE, BACK and the
// weather line.
struct HeaderContext {
    QWidget* content = nullptr;
    RecordEditor& record;
    const DeviceSettings& settings;
    StatusLine& status;
    std::function<void(const QString& title, const QString& text)> notify;
    // Whether the header may go on: CONTINUE is shown while it holds.
    std::function<bool()> headerValid;
    // CONTINUE saves the record, then shows the pole screen.
    std::function<bool()> saveCurrentInspection;
    std::function<void()> showPole;
    // BACK.
    std::function<void()> showHome;
    // The weather line: the weather's state, then a new reading.
    std::function<void()> showWeatherStatus;
    std::function<void()> refreshWeather;
};

// "Header Info": the header of the current record (job, customer, weather
// or the weather line, map number, township, range, section and side),
// saved after every edit and shown again after every change of the
// record; BACK to home and CONTINUE to the pole screen,
// shown only while the header may go on.
class HeaderScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Header;
    static constexpr const char* label = "Header Info";

    explicit HeaderScreen(HeaderContext context);

    // The condition of the record's weather on the weather line, when the
    // settings ask for one ("Unavailable" when empty).
    void showWeatherLine();

private:
    // Shows CONTINUE exactly while the application's header rule holds.
    void refreshContinue();

    HeaderContext context_;
    FieldViews views_;
    Subscription changes_;
    QPointer<QWidget> continue_;
    QPointer<QLabel> weatherLine_;
};

}  // namespace pole
