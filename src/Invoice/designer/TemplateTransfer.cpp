/*
 * Moves templates in and out of package files. Export puts the design on the built-in layout with
 * the local background and writes it. Import reads a package and looks up a saved template of the
 * same name; if there is one, the user's answer is turned into the design to keep. The path checks
 * are separate functions, which export and import do not call themselves.
 */
#include "Invoice/designer/TemplateTransfer.h"

#include "Configuration/Files.h"
#include "Invoice/InvoiceStore.h"

#include <algorithm>
#include <stdexcept>

namespace pole::invoice {

void checkPackageExtension(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    // A name without a dot gets an empty extension, which differs in length and is refused.
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    const auto sameLetter = [](char a, char b) {
        // Folds ASCII letters only, so the result does not depend on the locale.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    };
    if (!std::equal(extension.begin(), extension.end(), packageExtension.begin(), packageExtension.end(), sameLetter)) {
        throw std::runtime_error("Use the .norvinvoice extension.");
    }
}

void checkNotApplicationData(const std::filesystem::path& chosen, const std::filesystem::path& databaseFile,
                             const std::filesystem::path& settingsFile, const std::filesystem::path& programFolder) {
    for (const auto& protectedFile : {databaseFile, settingsFile, programFolder / "Customers.xml"}) {
        // An empty path stands for no file and is passed over instead of being compared.
        if (!protectedFile.empty() && isSameFile(chosen, protectedFile)) {
            throw std::runtime_error("Choose a filename other than application data.");
        }
    }
}

BackgroundAsset localBackground(const std::filesystem::path& programFolder) {
    BackgroundAsset asset;
    asset.png = readMediaFile(programFolder / "invoices" / "invoice-background.png");
    asset.hash = assetHash(asset.png);
    return asset;
}

// The background hash has to be set on the new layout before it replaces the old one, as the
// design takes over the layout as a whole.
rules::Design withBuiltInLayout(rules::Design design, rules::Layout builtIn, const std::string& backgroundHash) {
    builtIn.mode = "bands";
    builtIn.background = backgroundHash;
    design.layout = std::move(builtIn);
    return design;
}

void exportTemplate(const std::filesystem::path& target, const rules::Design& design, const rules::Layout& builtIn,
                    const std::filesystem::path& programFolder) {
    // The background is read first, so an unreadable image throws before the target is written.
    const BackgroundAsset background = localBackground(programFolder);
    writePackage(target, withBuiltInLayout(design, builtIn, background.hash), background);
}

TemplateImport readTemplateImport(const std::filesystem::path& path, const InvoiceStore& store) {
    TemplateImport result{readPackage(path), std::nullopt};
    result.clash = store.loadInvoiceDesign(result.package.design.label);
    return result;
}

std::optional<rules::Design> resolveNameClash(rules::Design imported, const rules::Design& saved,
                                              NameClashAnswer answer, const std::optional<std::string>& newName) {
    switch (answer) {
    case NameClashAnswer::Overwrite:
        // Taking over the saved identifier makes the import stand for the existing template; its
        // label already matches.
        imported.id = saved.id;
        return imported;
    case NameClashAnswer::Rename:
        if (!newName) return std::nullopt;
        // Only the label changes here; the identifier stays the one from the package.
        imported.label = *newName;
        return imported;
    case NameClashAnswer::Cancel:
        break;
    }
    return std::nullopt;
}

}  // namespace pole::invoice
