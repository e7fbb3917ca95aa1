/*
 * Builds the path of a handheld icon without checking that the file exists.
 */
#include "Entry/HandheldIcons.h"

#include "Configuration/Folders.h"

namespace pole {

std::filesystem::path handheldIcon(std::string_view name) {
    return assetsDirectory() / "icons" / "handheld" / "optimized" / std::filesystem::path(name);
}

}  // namespace pole
