#pragma once

#include "Invoice/BackgroundAsset.h"
#include "InvoiceRules/Design.h"
#include "UI/ui/DialogPresenter.h"
#include "UI/ui/FileChooser.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pole {
class InvoiceStore;
}

namespace pole::ui {

// The package file dialog: "Import invoice design" (open) or "Export
// invoice design" (save, proposing "Invoice design.norvinvoice"). Answers
// nothing when cancelled; throws "Use the .norvinvoice extension." for
// another extension.
QCoro::Task<std::optional<std::filesystem::path>> designFileDialog(FileChooser& chooser, QWidget* owner, bool save);

// What the designer lends the template import and export.
struct TemplateTransfer {
    QPointer<QWidget> owner;
    DialogPresenter presenter;
    std::shared_ptr<FileChooser> chooser;
    InvoiceStore* store = nullptr;
    std::filesystem::path databaseFile;
    std::filesystem::path settingsFile;
    std::filesystem::path programFolder;
    // The built-in page layout every template is drawn on.
    std::function<invoice::rules::Layout()> classicTemplate;
    // Gives a template the built-in layout and the local background, and
    // answers that background.
    std::function<invoice::BackgroundAsset(invoice::rules::Design&)> loadBackground;
    // The name prompt: answers a checked name, or nothing when cancelled.
    std::function<QCoro::Task<std::optional<std::string>>(QString title)> requestName;
    // The designer's message dialog.
    std::function<void(const std::string&)> message;
};

// A template saved by an import, with its background.
struct ImportedTemplate {
    invoice::rules::Design design;
    std::optional<invoice::BackgroundAsset> background;
};

// Asks for a package file and writes the design there on the built-in
// layout; confirms with "Design exported". Failures go to `message`.
QCoro::Task<> exportTemplate(std::shared_ptr<TemplateTransfer> transfer, invoice::rules::Design design);

// Asks for a package file, settles a name clash with the user ("Overwrite",
// "Rename", "Cancel") and saves the template. Answers the saved template
// for the designer to open, or nothing when cancelled or failed (failures
// go to `message`).
QCoro::Task<std::optional<ImportedTemplate>> importTemplate(std::shared_ptr<TemplateTransfer> transfer);

}  // namespace pole::ui
