#include "App/ui/HomeRoom.h"

#include "App/StartupRecords.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/TabletScreen.h"

#include <utility>

namespace pole {

HomeRoom::HomeRoom(ScreenContext& context, HomeCalls calls) : context_(context), calls_(std::move(calls)) {}

HomeRoom::~HomeRoom() = default;

void HomeRoom::showHome(std::optional<std::int64_t> recordId) {
    context_.screens().enter<HomeScreen>(homeContext(context_, calls_), integrity_, recordId);
}

std::shared_ptr<ui::TabletWorkspace> HomeRoom::homePage(std::function<void(std::string)> command) {
    return std::make_shared<HomeWorkspace>([this] { return homeContext(context_, calls_); }, integrity_, std::move(command));
}

void HomeRoom::checkIntegrity() {
    integrity_.check([file = context_.database()->fileName()] { return integrityCheckOf(file); });
}

}  // namespace pole
