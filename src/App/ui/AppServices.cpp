#include "App/ui/AppServices.h"

namespace pole {

AppServices AppServices::desktop() {
    return AppServices{ui::dialogFileChooser(), platform::desktopDocumentOpener(), platform::qtLocationSource()};
}

}  // namespace pole
