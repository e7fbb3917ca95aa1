#pragma once

#include "Invoice/designer/ui/DesignerParts.h"
#include "UI/Detached.h"

#include <cstddef>
#include <filesystem>
#include <memory>

namespace pole {
class Database;
}

namespace pole::ui {

class FileChooser;

// Where the preview screen finds the records, the folders and the file
// dialog of the final invoice.
struct PreviewSources {
    Database* database = nullptr;
    std::filesystem::path programFolder;
    std::filesystem::path dataFolder;
    std::filesystem::path settingsPath;
    std::shared_ptr<FileChooser> fileChooser;
};

// The invoice preview: the invoice options, the calculation over the saved
// records on a worker thread, then the lines with their explanations beside
// the invoice drawn as its PDF, the page viewer and the final invoice.
class PreviewScreen {
public:
    PreviewScreen(DesignerParts parts, PreviewSources sources);

    // The invoice options, then the calculation and the screen.
    Detached make();

private:
    // Builds the screen over the last preview (nothing without one).
    void show();
    Detached explainLine(std::size_t index);
    Detached viewPdf();
    Detached generateInvoice();

    DesignerControls& controls_;
    DesignerPanel& panel_;
    invoice::DesignerState& state_;
    InvoiceStore& store_;
    DesignerNavigation& navigation_;
    PreviewSources sources_;
};

}  // namespace pole::ui
