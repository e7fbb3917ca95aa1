#include "App/ui/ActionNotice.h"
#include "App/ui/App.h"

namespace pole {

// Placeholder until the screen is built.
void App::showExtensionFields() { showUnavailable(*this, "CUSTOM FIELDS"); }

}  // namespace pole
