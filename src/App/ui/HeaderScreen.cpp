#include "App/ui/ActionNotice.h"
#include "App/ui/App.h"

namespace pole {

// Placeholder until the screen is built.
void App::showHeader() { showUnavailable(*this, "HEADER"); }

}  // namespace pole
