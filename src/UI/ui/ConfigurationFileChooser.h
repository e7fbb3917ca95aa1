#pragma once

#include "UI/ui/FileChooser.h"

namespace pole::ui {

// What the configuration chooser picks: a "NORV.cfg" package, a company
// logo, or the folder to export a package to (which wins over the logo).
struct ChooserRequest {
    bool pickFolder = false;
    bool logo = false;
};

// The file dialog request for one of those choices.
FileRequest configurationFileRequest(ChooserRequest request);

}  // namespace pole::ui
