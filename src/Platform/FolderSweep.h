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

// An exclusive lock on a folder for removing what killed writers left
// there, tried without waiting: taken only while no FolderHold is on the
// folder in any process, so a sweep never waits for a writer and never
// takes what a live writer still holds. Writers that come meanwhile wait
// for the sweep to end.
class FolderSweep {
public:
    explicit FolderSweep(const std::filesystem::path& folder);

    // False when a writer holds the folder or it cannot be opened: then
    // nothing may be removed from it.
    bool taken() const { return static_cast<bool>(folder_); }

    enum class Kinds { files, filesAndFolders };
    // Removes the entry `name` directly inside the folder when the sweep is
    // taken and the entry is a regular file (or a folder, with all it holds)
    // of the current user. Links, other kinds and other users' entries stay.
    // Never throws.
    void remove(std::string_view name, Kinds kinds) const noexcept;

private:
    std::filesystem::path path_;
    FileDescriptor folder_;
};

// True for `prefix`, a braced GUID and `suffix`, nothing else.
bool isGuidNamed(std::string_view name, std::string_view prefix, std::string_view suffix);
// True for `prefix`, a braced GUID, "-", another braced GUID and `suffix`:
// the temporary a GUID-named file is written to before it takes its name.
bool isGuidPairNamed(std::string_view name, std::string_view prefix, std::string_view suffix);

// Removes the entries directly inside `folder` whose names `isLeftover`
// accepts under a FolderSweep (regular files, and folders with all they
// hold). Never throws; what cannot be removed stays.
void sweepFolder(const std::filesystem::path& folder, const std::function<bool(std::string_view name)>& isLeftover) noexcept;

}  // namespace pole::platform
