#include "App/ClearRecords.h"

#include "Records/Database.h"
#include "Records/SyncImport.h"

#include <stdexcept>

namespace pole {

namespace fs = std::filesystem;

std::string clearMedia(Database& database, const fs::path& dataFolder, platform::FolderRemoval& removal) {
    const fs::path base = fs::weakly_canonical(dataFolder);
    const fs::path managed = base / "media";
    // A link (or a link above it) makes the resolved folder differ; a link
    // whose target is missing resolves to itself, so it is checked as such.
    const fs::path media = fs::weakly_canonical(managed);
    if (media != managed || media.parent_path() != base || fs::is_symlink(fs::symlink_status(managed))) {
        throw std::runtime_error("Clear refused: media directory is redirected outside its managed location.");
    }

    SyncImport(database).clearInspections();

    try {
        if (fs::exists(fs::symlink_status(media))) removal.removeAll(media);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

std::string clearedStatusText(const std::string& mediaFailure) {
    if (mediaFailure.empty()) return "All inspection records, drawings, and photographs cleared.";
    return "Inspection records cleared. Media cleanup incomplete; retry Clear. " + mediaFailure;
}

}  // namespace pole
