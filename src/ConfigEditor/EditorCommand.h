#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// The data-folder override of the editor's command line: honoured only for
// exactly the program and "--data-dir <folder>" (case-sensitive), made
// absolute; any other command line is ignored.
std::optional<std::filesystem::path> editorDataFolderOverride(const std::vector<std::string>& arguments);

}  // namespace pole
