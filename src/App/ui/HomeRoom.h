#pragma once

#include "App/ui/HomeScreen.h"
#include "App/ui/IntegrityIndicator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pole {

namespace ui {
class TabletWorkspace;
}

// The home screen and the database integrity mark it shows, whose check
// runs at start-up.
class HomeRoom {
public:
    // The shared state the home screen is built from.
    using Parts = HomeParts;

    // The home screen's buttons ask `calls` of the other rooms.
    HomeRoom(Parts parts, HomeCalls calls);
    ~HomeRoom();
    HomeRoom(const HomeRoom&) = delete;
    HomeRoom& operator=(const HomeRoom&) = delete;

    // The handheld home screen; shows the card of `recordId`, else of the
    // current record.
    void showHome(std::optional<std::int64_t> recordId);
    // The tablet layout's page while no database is open: the home screen
    // in a phone-wide column, which lets every word through to `command`.
    std::shared_ptr<ui::TabletWorkspace> homePage(std::function<void(std::string)> command);

    // Start-up, with the database open: checks it on a connection of its
    // own on a pool thread; the home screen's mark reads "Checking" until
    // the result comes.
    void checkIntegrity();

private:
    const Parts parts_;
    const HomeCalls calls_;
    IntegrityIndicator integrity_;
};

}  // namespace pole
