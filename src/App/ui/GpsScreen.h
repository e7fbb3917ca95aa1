#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"
#include "UI/Detached.h"

#include <functional>
#include <memory>
#include <utility>

namespace pole {

namespace ui {
class GpsCaptureView;
}  // namespace ui

// What the GPS screen keeps of the application: the capture view held
// while the screen is open, and the way to clear the busy flag.
struct GpsContext {
    std::shared_ptr<ui::GpsCaptureView>& view;
    std::function<void()> notBusy;
};

// The GPS screen of a record: the capture view stores each reading the
// crew accepts in the record it was opened for. The application is busy
// while it is shown.
class GpsScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Gps;
    static constexpr const char* label = "GPS";

    explicit GpsScreen(GpsContext context) : context_(std::move(context)) {}
    // A view still open when the screen goes (the application ends) is
    // released before the window that holds its widgets.
    ~GpsScreen() override;

private:
    GpsContext context_;
};

// What is left while the window closes from the GPS screen.
class GpsExitScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::GpsExit;
    static constexpr const char* label = "GPS";
};

}  // namespace pole
