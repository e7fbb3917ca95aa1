#include "App/WeatherRefresh.h"

namespace pole {

void WeatherRefresh::reset() {
    ++generation;
    if (stop) stop->store(true);
    positionRemembered = false;
    retryAfter.reset();
    advisoryShown.clear();
}

}  // namespace pole
