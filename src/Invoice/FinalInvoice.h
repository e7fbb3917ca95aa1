#pragma once

#include "Configuration/Catalogs.h"
#include "Invoice/BackgroundAsset.h"
#include "Invoice/Calculation.h"
#include "Records/Inspection.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole::invoice {

// The calculation a template shows while it is designed: the design over no
// records for the sample customer. Never fails on the design: when it
// cannot be calculated without records, a plain sample takes its place and
// `message` says why (only when the design has items).
struct SampleInvoice {
    Calculation calculation;
    std::string message;
};

inline constexpr std::string_view sampleInvoiceNumber = "PREVIEW";
config::Customer sampleCustomer();
// Today in UTC as days since 1970-01-01.
std::int32_t todayDayNumber();

// Throws only "Sample invoice total overflow.".
SampleInvoice sampleInvoice(const rules::Design& design, std::int32_t today);

inline constexpr std::string_view inspectionDataChangedTitle = "Inspection data changed";
inline constexpr std::string_view inspectionDataChangedText =
    "Saved inspections changed after this preview. Refresh the preview before generating the invoice.";

// The preview calculated again over the records as saved now (which
// `forEachRecord` reads only for a published design). Throws "Publish the
// design, then create a new preview before generating a final invoice." for
// a preview of an unpublished design, and what the reading and the
// calculation throw.
Calculation recalculatePreview(const Calculation& preview, const RecordSource& forEachRecord);
// True when the evidence of both is the same, byte for byte.
bool sameInvoiceRun(const Calculation& preview, const Calculation& fresh);

// Where a final invoice is drawn before the user picks its place: a
// temporary beside "<data folder>/advanced-invoice.pdf".
std::filesystem::path finalInvoiceDraftPath(const std::filesystem::path& dataFolder);

// Refuses (std::runtime_error "Choose a filename other than application data
// or template.") a target that is the database, the settings file, the
// program folder's "Customers.xml" or its "invoices/invoice-template.pdf".
void checkInvoiceTarget(const std::filesystem::path& target, const std::filesystem::path& databaseFile,
                        const std::filesystem::path& settingsFile, const std::filesystem::path& programFolder);

// Copies the drawn invoice over the target in one step: a temporary beside
// the target, flushed, then moved over it. On failure the target keeps its
// former content and no temporary is left. Throws the file system's error of
// the copy, "Cannot flush output file." or "Cannot save output. Close any
// viewer using the file and check folder permissions.".
void saveInvoiceCopy(const std::filesystem::path& drawn, const std::filesystem::path& target);

// The text of "Invoice saved": the path, the total and, when the run could
// not be recorded, why.
std::string invoiceSavedText(const std::filesystem::path& target, std::int64_t total,
                             const std::optional<std::string>& historyFailure);

}  // namespace pole::invoice
