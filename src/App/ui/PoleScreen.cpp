#include "App/ui/ActionNotice.h"
#include "App/ui/App.h"

namespace pole {

// Placeholder until the screen is built.
void App::showPole(bool) { showUnavailable(*this, "ENTER POLE RECORD"); }

}  // namespace pole
