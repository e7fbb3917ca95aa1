#include "App/ui/AppServices.h"

namespace pole {

AppServices AppServices::desktop() {
    return AppServices{ui::dialogFileChooser(), platform::desktopDocumentOpener()};
}

}  // namespace pole
