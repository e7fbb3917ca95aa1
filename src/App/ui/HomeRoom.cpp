/*
 * Makes the handheld home screen and the tablet layout's home page from the same parts and calls,
 * and owns the integrity mark that both show. The mark lives here, so its result outlasts each
 * screen.
 */
#include "App/ui/HomeRoom.h"

#include "App/StartupRecords.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "App/ui/TabletScreen.h"

#include <utility>

namespace pole {

HomeRoom::HomeRoom(Parts parts, HomeCalls calls) : parts_(parts), calls_(std::move(calls)) {}

HomeRoom::~HomeRoom() = default;

void HomeRoom::showHome(std::optional<std::int64_t> recordId) {
    parts_.screens.enter<HomeScreen>(homeContext(parts_, calls_), integrity_, recordId);
}

std::shared_ptr<ui::TabletWorkspace> HomeRoom::homePage(std::function<void(std::string)> command) {
    // The page gets a function rather than a finished context, so each call builds one from the
    // state at that moment.
    return std::make_shared<HomeWorkspace>([this] { return homeContext(parts_, calls_); }, integrity_,
                                           std::move(command));
}

void HomeRoom::checkIntegrity() {
    // Needs an open database, since get() is dereferenced right here. Only the file name goes into
    // the check, not the open connection.
    integrity_.check([file = parts_.database.get()->fileName()] { return integrityCheckOf(file); });
}

}  // namespace pole
