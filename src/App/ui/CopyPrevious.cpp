#include "App/ui/ActionNotice.h"
#include "App/ui/App.h"

namespace pole {

// Placeholder until the screen is built.
ui::Detached App::copyPrevious() {
    showUnavailable(*this, "COPY PREV");
    co_return;
}

}  // namespace pole
