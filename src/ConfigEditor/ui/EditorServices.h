#pragma once

#include <memory>

namespace pole::platform {
class HttpsTransport;
}

namespace pole::ui {
class FileChooser;
}

namespace pole {

// The outside services the editor's forms use, handed to the editor once.
struct EditorServices {
    std::shared_ptr<ui::FileChooser> fileChooser;
    std::shared_ptr<platform::HttpsTransport> transport;

    // The desktop's file dialogs and HTTPS over libcurl.
    static EditorServices system();
};

}  // namespace pole
