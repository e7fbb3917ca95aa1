#pragma once

#include "Tablet/RecordEditing.h"
#include "Tablet/ui/EditorHost.h"

#include <filesystem>
#include <string>

namespace pole {
class Database;
}

namespace pole::ui {

// The list dialogs of the open record: a reference brand's codes, the
// disposition and the comment abbreviations. A tap on an entry changes the
// record at once.
class ChoiceDialog {
public:
    ChoiceDialog(EditorHost host, ChoiceEdits& model, Database& database, std::filesystem::path programFolder);

    // "Species" or "Orig Treat": the reference values of `key`.
    QCoro::Task<> referenceBrand(std::string key);
    QCoro::Task<> disposition();
    QCoro::Task<> comments();

private:
    EditorHost host_;
    ChoiceEdits& model_;
    Database& database_;
    std::filesystem::path programFolder_;
};

}  // namespace pole::ui
