#include "App/ConfigurationInstallNotice.h"

namespace pole {

InstallFailureNotice installFailureNotice(bool installed, std::string_view reason) {
    if (!installed) return {"Configuration not installed", std::string(reason)};
    std::string text = "The configuration was installed but could not be reloaded: ";
    text += reason;
    if (!text.ends_with(' ')) text += ' ';
    text += "Restart NORV to use it.";
    return {"Configuration installed", text};
}

}  // namespace pole
