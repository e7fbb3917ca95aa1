#include "App/ui/ActionNotice.h"
#include "App/ui/App.h"

namespace pole {

// Placeholder until the screen is built.
ui::Detached App::checkRecord() {
    showUnavailable(*this, "NEXT");
    co_return;
}

}  // namespace pole
