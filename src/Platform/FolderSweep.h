#pragma once

#include "Platform/FileDescriptor.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace pole::platform {

// A shared lock (flock) on a folder, held by a writer while its temporaries
// lie in the folder: sweepFolder, in any process, removes nothing there
// until every hold is gone. The kernel drops it when the process dies, so a
// killed writer's temporaries become sweepable. A folder that cannot be
// opened gives no hold; it cannot be swept either.
class FolderHold {
public:
    explicit FolderHold(const std::filesystem::path& folder);

private:
    FileDescriptor folder_;
};

// True for `prefix`, a braced GUID and `suffix`, nothing else.
bool isGuidNamed(std::string_view name, std::string_view prefix, std::string_view suffix);

// Removes the entries directly inside `folder` whose names `isLeftover`
// accepts (regular files, and folders with all they hold) when no
// FolderHold is on the folder. Links, other kinds of entries and entries of
// another user stay. Never throws; what cannot be removed stays.
void sweepFolder(const std::filesystem::path& folder, const std::function<bool(std::string_view name)>& isLeftover) noexcept;

}  // namespace pole::platform
