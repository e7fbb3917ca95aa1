#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"

#include <QPointer>

class QLabel;
class QWidget;

namespace pole {

class ScreenContext;

// "Header Info": the header of the current record (job, customer, weather
// or the weather line, map number, township, range, section and side),
// saved after every edit; BACK to home and CONTINUE to the pole screen,
// shown only while the header may go on.
class HeaderScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Header;
    static constexpr const char* label = "Header Info";

    explicit HeaderScreen(ScreenContext& context);

    // Shows CONTINUE exactly while the application's header rule holds.
    void refreshContinue();
    // The condition of the record's weather on the weather line, when the
    // settings ask for one ("Unavailable" when empty).
    void showWeatherLine();

private:
    ScreenContext& context_;
    QPointer<QWidget> continue_;
    QPointer<QLabel> weatherLine_;
};

}  // namespace pole
