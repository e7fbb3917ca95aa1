/*
 * Fills the members in declaration order: the file chooser, then a transport with
 * default-constructed trust settings.
 */
#include "ConfigEditor/ui/EditorServices.h"

#include "Platform/CurlHttpsTransport.h"
#include "UI/ui/FileChooser.h"

namespace pole {

EditorServices EditorServices::system() {
    return {ui::dialogFileChooser(), std::make_shared<platform::CurlHttpsTransport>(platform::CurlHttpsTrust{})};
}

}  // namespace pole
