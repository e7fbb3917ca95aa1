#pragma once

#include "Invoice/BackgroundAsset.h"
#include "Invoice/TemplatePackage.h"
#include "InvoiceRules/Design.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pole {
class InvoiceStore;
}

namespace pole::invoice {

inline constexpr std::string_view packageExtension = ".norvinvoice";

// Refuses (std::runtime_error "Use the .norvinvoice extension.") a file name
// whose extension is not the package extension in any letter case.
void checkPackageExtension(const std::filesystem::path& path);

// Refuses (std::runtime_error "Choose a filename other than application
// data.") a package path that is the database, the settings file or the
// program folder's "Customers.xml", also through a link.
void checkNotApplicationData(const std::filesystem::path& chosen, const std::filesystem::path& databaseFile,
                             const std::filesystem::path& settingsFile, const std::filesystem::path& programFolder);

// The program folder's "invoices/invoice-background.png" as an asset; the
// media reader's messages pass through.
BackgroundAsset localBackground(const std::filesystem::path& programFolder);

// The design on the built-in layout, drawn in bands over the background
// with that hash; nothing of its former layout is kept.
rules::Design withBuiltInLayout(rules::Design design, rules::Layout builtIn, const std::string& backgroundHash);

// Writes the design as a package on the built-in layout with the program
// folder's background, whatever layout it carried.
void exportTemplate(const std::filesystem::path& target, const rules::Design& design, const rules::Layout& builtIn,
                    const std::filesystem::path& programFolder);

// A package read for import and the saved template whose name it shares.
struct TemplateImport {
    TemplatePackage package;
    std::optional<rules::Design> clash;
};
TemplateImport readTemplateImport(const std::filesystem::path& path, const InvoiceStore& store);

// What the user answers when an imported name is taken.
enum class NameClashAnswer { Overwrite, Rename, Cancel };

// The imported design as the answer makes it: over the saved template's
// identifier, or under the new name; nothing for Cancel (or Rename without
// a name).
std::optional<rules::Design> resolveNameClash(rules::Design imported, const rules::Design& saved,
                                              NameClashAnswer answer, const std::optional<std::string>& newName);

}  // namespace pole::invoice
