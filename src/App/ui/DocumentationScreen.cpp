#include "App/ui/ActionNotice.h"
#include "App/ui/App.h"

namespace pole {

// Placeholder until the screen is built.
void App::showDocumentation() { showUnavailable(*this, "NOTES"); }

}  // namespace pole
