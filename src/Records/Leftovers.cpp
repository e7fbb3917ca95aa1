#include "Records/Leftovers.h"

#include "Configuration/Diagnostics.h"
#include "Configuration/Files.h"
#include "Platform/FolderSweep.h"
#include "Platform/Guid.h"
#include "Records/Database.h"
#include "Records/MediaPaths.h"
#include "Records/Statement.h"

#include <map>
#include <string>
#include <system_error>
#include <unordered_set>

namespace pole {

namespace {

constexpr std::size_t guidLength = 38;

using platform::isGuidNamed;

// Names of the entries directly inside `media` that hold one of `paths`,
// each taken as written (lexically) and with the links of its folder
// resolved. Relative paths count from `base`.
class MediaEntriesInUse {
public:
    MediaEntriesInUse(std::filesystem::path media, std::filesystem::path base)
        : media_(std::move(media)), prefix_(media_.native() + "/"), base_(std::move(base)) {}

    void add(const std::filesystem::path& stored) {
        if (stored.empty()) return;
        const auto path = (stored.is_relative() ? base_ / stored : stored).lexically_normal();
        note(path);
        // A record of a data folder that was moved still names the old place.
        for (const auto& place : relocatedMediaPaths(media_, path)) note(place);
        auto [folder, added] = canonicalFolders_.try_emplace(path.parent_path());
        if (added) {
            std::error_code error;
            folder->second = std::filesystem::weakly_canonical(folder->first, error);
            if (error) folder->second.clear();
        }
        if (!folder->second.empty()) note(folder->second / path.filename());
    }

    bool contains(const std::string& name) const { return names_.contains(name); }

private:
    void note(const std::filesystem::path& path) {
        const auto& text = path.native();
        if (!text.starts_with(prefix_)) return;
        names_.insert(text.substr(prefix_.size(), text.find('/', prefix_.size()) - prefix_.size()));
    }

    std::filesystem::path media_;
    std::string prefix_;
    std::filesystem::path base_;
    std::map<std::filesystem::path, std::filesystem::path> canonicalFolders_;
    std::unordered_set<std::string> names_;
};

bool isAllDigits(std::string_view name) {
    return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

// Bitmaps a drawing or calculator save leaves in a record's media folder
// when it is interrupted: a calculator bitmap ("calculator-{GUID}.bmp")
// that the record never came to name, and the temporary of any drawing
// bitmap ("drawing-a-{GUID}.bmp", "calculator-{GUID}-{GUID}.bmp").
bool isDrawingLeftoverName(std::string_view name) {
    if (isGuidNamed(name, "calculator-", ".bmp")) return true;
    for (const char* stem : {"drawing-a-", "drawing-b-"})
        if (isGuidNamed(name, stem, ".bmp")) return true;
    return platform::isGuidPairNamed(name, "calculator-", ".bmp");
}

// The numbered record folders of `media`; links and anything not a folder
// stay out.
std::vector<std::filesystem::path> recordFolders(const std::filesystem::path& media) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (std::filesystem::directory_iterator records(media, error), end; !error && records != end;
         records.increment(error)) {
        std::error_code ignored;
        if (isAllDigits(records->path().filename().native()) && !records->is_symlink(ignored) &&
            records->is_directory(ignored))
            found.push_back(records->path());
    }
    return found;
}

// The drawing leftovers of a record's folder while `sweep` has it; links
// and anything not a regular file stay.
std::vector<std::string> drawingLeftovers(const std::filesystem::path& folder, platform::FolderSweep& sweep) {
    std::vector<std::string> found;
    std::error_code error;
    for (std::filesystem::directory_iterator files(folder, error), end;
         !error && files != end && sweep.stillTaken(); files.increment(error)) {
        std::error_code ignored;
        if (isDrawingLeftoverName(files->path().filename().native()) && !files->is_symlink(ignored) &&
            files->is_regular_file(ignored))
            found.push_back(files->path().filename().string());
    }
    return found;
}

// Calls `take` with every media path a record stores.
template <class Take>
void forEachStoredPath(sqlite3* connection, const Take& take) {
    Statement paths(connection, "SELECT drawing_path,photo1,photo2,photo3 FROM inspections");
    while (paths.stepRow())
        for (int column = 0; column < 4; ++column)
            if (!paths.columnIsNull(column)) take(paths.columnText(column));
}

// stem + "{GUID}.pdf", and the temporary a PDF writer fills first, that name
// followed by ".{GUID}.tmp".
bool isGuidPdfName(std::string_view name, std::string_view stem) {
    const std::size_t pdfLength = stem.size() + guidLength + 4;
    if (isGuidNamed(name, stem, ".pdf")) return true;
    return name.size() > pdfLength && isGuidNamed(name.substr(0, pdfLength), stem, ".pdf") &&
           isGuidNamed(name.substr(pdfLength), ".", ".tmp");
}

bool isKept(const std::filesystem::path& path, const std::vector<std::filesystem::path>& keep) {
    for (const auto& kept : keep) {
        std::error_code error;
        if (std::filesystem::equivalent(path, kept, error) && !error) return true;
    }
    return false;
}

}  // namespace

bool isMediaCopyName(std::string_view name) {
    return isGuidNamed(name, "restored-", "") || isGuidNamed(name, "sync-import-", "");
}

bool isFinalInvoiceDraftName(std::string_view name) {
    return isGuidPdfName(name, "advanced-invoice-");
}

bool isInvoicePreviewName(std::string_view name) {
    return isGuidPdfName(name, "invoice-preview-");
}

namespace {

// Temporaries of the data folder named by a stem, a braced GUID and an
// extension.
struct GuidName {
    std::string_view prefix;
    std::string_view suffix;
};
constexpr GuidName dataFolderTemporaries[] = {
    {"weather-observation-", ".cache"},
    {"NORV-", ".cfg"},
    {"media-removed-", ""},
};

}  // namespace

bool isDataFolderTemporaryName(std::string_view name) {
    if (isFinalInvoiceDraftName(name) || isInvoicePreviewName(name)) return true;
    for (const GuidName& temporary : dataFolderTemporaries)
        if (isGuidNamed(name, temporary.prefix, temporary.suffix)) return true;
    return false;
}

void sweepDataFolderTemporaries(const std::filesystem::path& dataFolder) noexcept {
    platform::sweepFolder(dataFolder, isDataFolderTemporaryName);
}

bool isTemporaryNameOf(std::string_view name, const std::filesystem::path& target) {
    for (const std::string_view companion : {"", "-journal", "-wal", "-shm"})
        if (name.ends_with(companion) && isTemporaryNameFor(name.substr(0, name.size() - companion.size()), target))
            return true;
    return false;
}

void removeTemporariesOf(const std::filesystem::path& target, const std::vector<std::filesystem::path>& keep) {
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    platform::FolderSweep sweep(folder);
    if (!sweep.taken()) return;
    std::error_code error;
    for (std::filesystem::directory_iterator entries(folder, error), end;
         !error && entries != end && sweep.stillTaken(); entries.increment(error)) {
        const auto& path = entries->path();
        if (isTemporaryNameOf(path.filename().native(), target) && !isKept(path, keep))
            sweep.remove(path.filename().native(), platform::FolderSweep::Kinds::files);
    }
}

void Database::sweepLeftovers(const std::vector<std::filesystem::path>& keep) const {
    const auto file = fileName();
    removeTemporariesOf(file, keep);

    const auto media = mediaFolder();
    std::error_code error;
    if (std::filesystem::weakly_canonical(media, error) != media || error) return;  // a link stays untouched
    // Taken before anything is listed or read, so a restore or an import
    // that holds the folder keeps its copy, and one that ended meanwhile
    // has its records naming the copy by the time they are read.
    {
        platform::FolderSweep mediaSweep(media);
        if (!mediaSweep.taken()) return;
        const auto base = std::filesystem::absolute(file.parent_path());
        MediaEntriesInUse kept(media, base);
        for (const auto& path : keep) kept.add(path);
        std::vector<std::string> candidates;
        for (std::filesystem::directory_iterator entries(media, error), end;
             !error && entries != end && mediaSweep.stillTaken(); entries.increment(error)) {
            const auto name = entries->path().filename().string();
            std::error_code ignored;
            if (isMediaCopyName(name) && !entries->is_symlink(ignored) && entries->is_directory(ignored) &&
                !kept.contains(name))
                candidates.push_back(name);
        }
        if (!candidates.empty()) {
            MediaEntriesInUse used(media, base);
            forEachStoredPath(connection_, [&used](const std::string& path) { used.add(path); });
            for (const auto& name : candidates)
                if (!used.contains(name)) mediaSweep.remove(name, platform::FolderSweep::Kinds::filesAndFolders);
        }
    }
    // Each record's folder is swept under its own lock, which a drawing
    // being saved holds until its record names the bitmap; the names are
    // read once the folder is taken.
    for (const auto& folder : recordFolders(media)) {
        platform::FolderSweep sweep(folder);
        if (!sweep.taken()) continue;
        const auto bitmaps = drawingLeftovers(folder, sweep);
        if (bitmaps.empty()) continue;
        // Any file name a record names stays, wherever its path points: a
        // moved data folder's records still name their bitmaps under the old
        // root.
        std::unordered_set<std::string> namedFiles;
        forEachStoredPath(connection_, [&namedFiles](const std::string& path) {
            namedFiles.insert(std::filesystem::path(path).filename().string());
        });
        for (const auto& name : bitmaps)
            if (!namedFiles.contains(name)) sweep.remove(name, platform::FolderSweep::Kinds::files);
    }
}

void sweepLeftoversAfter(const Database& database, const std::vector<std::filesystem::path>& keep) noexcept {
    try {
        database.sweepLeftovers(keep);
    } catch (const std::exception& error) {
        diagnostics::log(std::string("Leftover files were not swept: ") + error.what());
    }
}

}  // namespace pole
