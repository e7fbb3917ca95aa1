#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace pole {

class Database;

// True for a name that temporaryPathNextTo(target) gives (stem, "-", a braced
// GUID, extension), alone or with "-journal", "-wal" or "-shm" after it.
bool isTemporaryNameOf(std::string_view name, const std::filesystem::path& target);

// Removes the files beside `target` that interrupted writes of it left (see
// isTemporaryNameOf), except the paths in `keep`. Links and folders stay;
// errors are ignored.
void removeTemporariesOf(const std::filesystem::path& target, const std::vector<std::filesystem::path>& keep = {});

// The media copies of restores and imports: "restored-{GUID}" and
// "sync-import-{GUID}" in the media folder.
bool isMediaCopyName(std::string_view name);

// The final invoice's draft in the data folder, "advanced-invoice-{GUID}.pdf",
// and the temporary its PDF writer fills first, the draft's name followed by
// ".{GUID}.tmp".
bool isFinalInvoiceDraftName(std::string_view name);

// An invoice preview in the data folder, "invoice-preview-{GUID}.pdf", and
// the temporary its PDF writer fills first (as for drafts).
bool isInvoicePreviewName(std::string_view name);

// The temporaries writers leave in the data folder when they are killed:
// final invoice drafts (isFinalInvoiceDraftName), the weather cache's
// "weather-observation-{GUID}.cache", invoice previews
// (isInvoicePreviewName), private copies of installed packages
// "NORV-{GUID}.cfg" and the former media a restore set aside,
// "media-removed-{GUID}", whose removal was cut short.
bool isDataFolderTemporaryName(std::string_view name);

// Removes them at start-up unless a writer holds the data folder
// (platform::FolderHold). Never throws.
void sweepDataFolderTemporaries(const std::filesystem::path& dataFolder) noexcept;

// Database::sweepLeftovers after a restore or an import, which it must not
// fail: a failure goes to the log.
void sweepLeftoversAfter(const Database& database, const std::vector<std::filesystem::path>& keep) noexcept;

}  // namespace pole
