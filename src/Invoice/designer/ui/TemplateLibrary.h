#pragma once

#include "Invoice/designer/ui/DesignerParts.h"
#include "UI/Detached.h"

#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QListWidget;

namespace pole::ui {

class FileChooser;

// What the library needs besides the designer's parts: the files an
// import or export may not touch, the file dialogs and the way out.
struct LibrarySources {
    std::filesystem::path databaseFile;
    std::filesystem::path settingsPath;
    std::filesystem::path programFolder;
    std::shared_ptr<FileChooser> fileChooser;
    std::function<void()> back;
};

// The template library: the stored templates with their state, and the
// commands that make, open, duplicate, import, export and delete them or
// start an invoice from one.
class TemplateLibrary {
public:
    TemplateLibrary(DesignerParts parts, LibrarySources sources);

    // Builds the screen in the panel; the template edited before is left.
    void show();

private:
    std::optional<invoice::rules::Design> selectedTemplate(const QPointer<QListWidget>& list,
                                                           const std::vector<invoice::rules::Design>& templates) const;
    Detached newTemplate(std::optional<invoice::rules::Design> source);
    Detached deleteTemplate(std::string id);
    // Imports a template package (import), or exports `design`.
    Detached exchangeTemplate(bool import, std::optional<invoice::rules::Design> design);

    DesignerControls& controls_;
    DesignerPanel& panel_;
    invoice::DesignerState& state_;
    InvoiceStore& store_;
    DesignerNavigation& navigation_;
    LibrarySources sources_;
};

}  // namespace pole::ui
