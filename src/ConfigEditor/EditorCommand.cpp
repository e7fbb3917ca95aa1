/*
 * Reads a data-folder override from the arguments; a relative folder is resolved against the
 * current working directory.
 */
#include "ConfigEditor/EditorCommand.h"

namespace pole {

std::optional<std::filesystem::path> editorDataFolderOverride(const std::vector<std::string>& arguments) {
    if (arguments.size() != 3 || arguments[1] != "--data-dir") return std::nullopt;
    return std::filesystem::absolute(arguments[2]);
}

}  // namespace pole
