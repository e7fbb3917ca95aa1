#include "Tablet/TabletDrawings.h"

#include "Platform/FolderSweep.h"
#include "Records/Database.h"
#include "Records/Statement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace pole {

namespace {

// Any record whose drawing is a file of that name, wherever its path points:
// a moved data folder's records still name their bitmaps under the old root.
bool isDrawingNamed(const Database& database, std::string_view name) {
    Statement named(database.connection(),
                    "SELECT 1 FROM inspections WHERE drawing_path=?1 OR substr(drawing_path,-length(?2))=?2 LIMIT 1");
    named.bindText(1, name);
    named.bindText(2, "/" + std::string(name));
    return named.stepRow();
}

bool isDigitsName(const std::string& name) {
    return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

bool isTabletDrawingName(std::string_view name) {
    for (const std::string_view stem : {"tablet-drawing-", "tablet-raster-edit-"}) {
        if (platform::isGuidNamed(name, stem, ".bmp") || platform::isGuidPairNamed(name, stem, ".bmp")) return true;
    }
    return false;
}

void removeUnnamedDrawings(const Database& database, const std::vector<std::filesystem::path>& files) noexcept {
    for (const auto& file : files) {
        try {
            const std::string name = file.filename().string();
            struct stat info {};
            if (!isTabletDrawingName(name) || ::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
                info.st_uid != ::geteuid() || isDrawingNamed(database, name))
                continue;
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        } catch (const std::exception&) {
            // The records could not be read: the bitmap stays for the sweep.
        }
    }
}

void sweepTabletDrawings(const Database& database, const std::filesystem::path& dataFolder) noexcept {
    try {
        const std::filesystem::path media = dataFolder / "media";
        std::error_code error;
        if (std::filesystem::is_symlink(media, error)) return;
        for (std::filesystem::directory_iterator records(media, error), end; !error && records != end;
             records.increment(error)) {
            std::error_code ignored;
            if (!isDigitsName(records->path().filename().string()) || records->is_symlink(ignored) ||
                !records->is_directory(ignored))
                continue;
            platform::sweepFolder(records->path(), [&database](std::string_view name) {
                return isTabletDrawingName(name) && !isDrawingNamed(database, name);
            });
        }
    } catch (...) {
        // A name that cannot be read or a refused allocation: another time.
    }
}

}  // namespace pole
