/*
 * Turns the chooser's two flags into a file dialog request with its title and, when a file is
 * picked, a type name and patterns.
 */
#include "UI/ui/ConfigurationFileChooser.h"

namespace pole::ui {

FileRequest configurationFileRequest(ChooserRequest request) {
    FileRequest file;
    if (request.pickFolder) {
        // Only this branch sets the kind; the two file branches rely on the one a new FileRequest
        // starts with.
        file.kind = FileRequest::Kind::Folder;
        file.title = QStringLiteral("Choose the folder for NORV.cfg");
    } else if (request.logo) {
        file.title = QStringLiteral("Select company logo");
        file.typeName = QStringLiteral("PNG or JPEG logo");
        file.patterns = {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")};
    } else {
        file.title = QStringLiteral("Install NORV.cfg");
        file.typeName = QStringLiteral("NORV configuration");
        file.patterns = {QStringLiteral("*.cfg")};
    }
    return file;
}

}  // namespace pole::ui
